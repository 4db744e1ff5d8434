// The terminal device under the console: its two descriptors, raw mode held by count, byte
// reads, the bytes typed ahead of the program, and control sequences. Everything in platform/
// that touches the terminal's descriptors goes through here.
#pragma once
#include <cstddef>
#include <string>

int tty_input_descriptor();
int tty_output_descriptor();
bool tty_input_is_terminal();
bool tty_output_is_terminal();
// Control sequences go only to a terminal that takes them (not TERM=dumb or unset).
bool tty_takes_escapes();
// The terminal is this run's (or input is no terminal): not in a shell's background.
bool tty_in_foreground();

// The window as the terminal reports it (TIOCGWINSZ): in cells and in pixels, 0 where it says
// nothing or is no terminal.
struct TtyWindow {
    int columns = 0, rows = 0;
    int width = 0, height = 0;
};
TtyWindow tty_window();

// Bytes out as they are; a console that is gone takes nothing, and nothing can be done about it.
void tty_write(const char* bytes, std::size_t length);
void tty_write_control(const char* sequence);
// The one cursor-move sequence, for row and column counted from 0: TEXT takes at least
// TTY_MOVE_LENGTH bytes; returns the length written.
constexpr std::size_t TTY_MOVE_LENGTH = 32;
std::size_t tty_cursor_move(char* text, int row, int column);
// Row and column TTY_POSITION_SAVED: the place the terminal saved (ESC 7) because it could not
// tell where its cursor was; moving there restores it (ESC 8).
constexpr int TTY_POSITION_SAVED = 255;
void tty_move_cursor(int row, int column);

// The terminal's own editing characters (from its settings); -1 where it has none, and never
// NUL, which is how a terminal says a character is unset.
struct TtyEditing {
    int erase = -1, kill = -1, end_of_input = -1;
};
TtyEditing tty_editing_characters();

// Keys raw and without echo while anyone holds them; the terminal's settings are put back
// when the last hold is released. False (and nothing to release) when input is no terminal.
bool tty_hold_keys();
void tty_release_keys();

// One byte of input, TTY_END at its end, TTY_SIGNAL when a signal came first.
constexpr int TTY_END = -1;
constexpr int TTY_SIGNAL = -3;
int tty_read_byte_or_signal();
int tty_read_byte();  // a signal does not end the wait: a byte or TTY_END
enum class TtyWait { ready, timeout, signal };
// Whether input has a byte within TIMEOUT_MS (-1: for ever). A broken descriptor reads as ready,
// so that the read says what is wrong.
TtyWait tty_wait_input(int timeout_ms);

// The bytes typed ahead: read from the terminal (while it answered, or the start of a key
// still coming) and not yet handed out as keys.
const std::string& tty_typed();
void tty_keep_typed(const std::string& bytes);  // a terminal that floods is believed only so far
void tty_keep_typed_byte(char byte);
void tty_drop_typed(std::size_t length);  // from the front

// Test hook: these descriptors in place of standard input and output (-1 keeps one); every
// other state of the device starts afresh.
void tty_use_descriptors(int input, int output);
