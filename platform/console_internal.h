// What the console offers the rest of the platform layer: its descriptors, control sequences,
// the keys held raw, and whole keys told apart from the terminal's answers.
#pragma once
#include <string>

// The console's descriptors.
int console_input_descriptor();
int console_output_descriptor();
// A control sequence, written only to a terminal that takes them (not TERM=dumb or unset).
void console_write_control(const char* sequence);
bool console_takes_escapes();
// The spinner's character is wiped when the phases end, and the cursor left where it stood.
void console_erase_spinner();
// Keys raw and without echo while anyone holds them; the terminal's settings are put back
// when the last hold is released. False (and nothing to release) when input is no terminal.
bool console_hold_keys();
void console_release_keys();
// Bytes that came in while waiting for a terminal's answer and were not part of it.
void console_keep_typed(const std::string& bytes);
// 1 when standard input has a byte, 0 after TIMEOUT_MS (-1: never), -1 on a signal.
int console_wait_input(int timeout_ms);
int console_read_input_byte();  // straight from standard input, -1 at its end
// The terminal is this run's (or input is no terminal): not in a shell's background.
bool console_in_foreground();
// One whole key (its value as key_value gives it) from what was kept, then from standard
// input; answers to the terminal's questions are read on the way and never count. From a
// pipe, one byte. CONSOLE_NO_KEY after TIMEOUT_MS (-1: never) or when a signal came first.
constexpr int CONSOLE_END = -1;
constexpr int CONSOLE_NO_KEY = -2;
int console_next_key(int timeout_ms);
