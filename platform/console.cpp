#include "platform/console.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/signals.h"

namespace {
int input_fd = 0;
int output_fd = 1;
// Asked once per descriptor: the spinner asks on every advance.
int output_terminal = -1;

// The terminal's settings from before the keys were first held, and how many hold them.
termios settings_before_hold;
int hold_count = 0;

// Bytes that came in while the program waited for a terminal's answer: keys typed meanwhile.
std::string typed_ahead;

// A spinner step no faster than a terminal can show it; the last one waits here until the
// next is due or anything else is written.
constexpr long SPINNER_INTERVAL_NS = 5'000'000;
// The clock is asked only every few advances: the sort advances every half microsecond.
constexpr int SPINNER_ADVANCES_PER_CLOCK = 16;
timespec spinner_drawn_at{0, 0};
bool spinner_waiting = false;
int spinner_advances_unclocked = SPINNER_ADVANCES_PER_CLOCK - 1;
std::uint8_t spinner_row = 0, spinner_column = 0;
char spinner_character = ' ';

void write_bytes(const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(output_fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // the console is gone; nothing useful can be done
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// One byte, or -1 at end of input.
int read_byte() {
    unsigned char c;
    for (;;) {
        ssize_t n = read(input_fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

void draw_spinner() {
    spinner_waiting = false;
    spinner_advances_unclocked = 0;
    set_cursor_position(spinner_row, spinner_column);
    write_bytes(&spinner_character, 1);
    clock_gettime(CLOCK_MONOTONIC, &spinner_drawn_at);
}

bool spinner_due() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - spinner_drawn_at.tv_sec) * 1'000'000'000L + (now.tv_nsec - spinner_drawn_at.tv_nsec);
    return elapsed >= SPINNER_INTERVAL_NS;
}
}  // namespace

void console_use_descriptors(int input, int output) {
    if (input >= 0) input_fd = input;
    if (output >= 0) output_fd = output;
    output_terminal = -1;
    typed_ahead.clear();
    spinner_waiting = false;
    spinner_drawn_at = timespec{0, 0};
    spinner_advances_unclocked = SPINNER_ADVANCES_PER_CLOCK - 1;
}

int console_input_descriptor() { return input_fd; }
int console_output_descriptor() { return output_fd; }

void console_write(const char* text) {
    console_flush_spinner();
    write_bytes(text, std::strlen(text));
}

void console_put_char(char c) {
    console_flush_spinner();
    write_bytes(&c, 1);
}

bool console_output_is_terminal() {
    if (output_terminal < 0) output_terminal = isatty(output_fd) == 1 ? 1 : 0;
    return output_terminal == 1;
}

void console_show_spinner(std::uint8_t row, std::uint8_t column, char c) {
    if (!console_output_is_terminal()) return;
    spinner_row = row;
    spinner_column = column;
    spinner_character = c;
    spinner_waiting = true;
    if (++spinner_advances_unclocked < SPINNER_ADVANCES_PER_CLOCK) return;
    spinner_advances_unclocked = 0;
    if (spinner_due()) draw_spinner();
}

void console_flush_spinner() {
    if (spinner_waiting) draw_spinner();
}

int console_read_line(char* buffer, int size) {
    console_flush_spinner();
    int length = 0;
    bool carriage_return = false;
    for (;;) {
        int c = read_byte();
        if (c < 0 || c == '\n') break;
        // A "\r" counts only if it is the last byte before the line end.
        if (carriage_return && length < size - 1) buffer[length++] = '\r';
        carriage_return = (c == '\r');
        if (carriage_return) continue;
        if (length < size - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return length;
}

bool console_hold_keys() {
    if (hold_count > 0) {
        ++hold_count;
        return true;
    }
    if (isatty(input_fd) != 1 || tcgetattr(input_fd, &settings_before_hold) != 0) return false;
    termios raw = settings_before_hold;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Kept for the signal handler before the change, so that no moment is left uncovered.
    signals_keep_terminal_settings(input_fd, &settings_before_hold);
    if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
        signals_keep_terminal_settings(input_fd, nullptr);
        return false;
    }
    hold_count = 1;
    return true;
}

void console_release_keys() {
    if (hold_count == 0 || --hold_count > 0) return;
    // TCSANOW: keys typed ahead stay in the terminal for whoever reads next.
    tcsetattr(input_fd, TCSANOW, &settings_before_hold);
    signals_keep_terminal_settings(input_fd, nullptr);
}

void console_keep_typed(const std::string& bytes) { typed_ahead += bytes; }

bool console_has_typed() { return !typed_ahead.empty(); }

int console_wait_input(int timeout_ms) {
    pollfd p{input_fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0) return errno == EINTR ? -1 : 1;  // a broken descriptor: let the read say so
    return ready > 0 ? 1 : 0;
}

int console_read_input_byte() { return read_byte(); }

int console_read_byte_raw() {
    if (!typed_ahead.empty()) {
        int c = static_cast<unsigned char>(typed_ahead[0]);
        typed_ahead.erase(0, 1);
        return c;
    }
    bool held = console_hold_keys();
    int c = read_byte();
    if (held) console_release_keys();
    return c;
}

int console_read_key() {
    console_flush_spinner();
    int c = display_wait_key();
    return c < 0 ? 0 : c;
}

void console_discard_input() {
    // No read-ahead is ever done, so the program holds nothing to discard. Keys taken in
    // while waiting for a terminal's answer are still waiting at the keyboard: they stay.
}

void console_clear_screen() {
    if (console_output_is_terminal()) console_write("\x1b[H\x1b[2J");
}
