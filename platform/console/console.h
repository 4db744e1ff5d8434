// Console service: text on standard output, the spinner, and the seed line from standard
// input, all on the terminal device (tty.h); keys come from platform/keys/keys.h.
#pragma once
#include <cstddef>
#include <cstdint>

void console_write(const char* text);   // written and shown at once
// The spinner's character at a cursor position. On a terminal it is drawn at most every few
// milliseconds, however fast it turns; the last one waiting is drawn by the flush, and
// before anything else is written or shown. Off a terminal nothing is drawn.
void console_show_spinner(std::uint8_t row, std::uint8_t column, char c);
void console_flush_spinner();
// For a program whose standard output carries its results (the book): no spinner is drawn.
void console_hide_spinner();
// The spinner's character is wiped when the phases end, and the cursor left where it stood.
void console_erase_spinner();
// Reads one line byte by byte, no read-ahead. Stores at most SIZE - 1 bytes and a zero;
// the rest of a long line is read and dropped. A "\r" before the line end is dropped.
// End of input ends the line. Returns the stored length.
int console_read_line(char* buffer, int size);
void console_discard_input();           // drops what the program holds: nothing
void console_clear_screen();            // ESC[H ESC[2J on a terminal, nothing elsewhere
bool console_output_is_terminal();

// Test hook: use these descriptors in place of standard input and output (-1 keeps one); the
// console, the device and the terminal's answers start afresh.
void console_use_descriptors(int input, int output);
