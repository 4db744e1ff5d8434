#include "platform/console/console.h"

#include <cstring>
#include <ctime>
#include <string>

#include "platform/console/spinner_pace.h"
#include "platform/input/line.h"
#include "platform/keys/edited_line.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"
#include "platform/tty/tty_query.h"

namespace {
// The text of the line the cursor stands in, as the program wrote it: redrawn after a stop.
constexpr std::size_t LONGEST_LINE = 512;
struct Text {
    std::string current_line;
};

// A spinner step no faster than a terminal can show it; the last one waits here until the
// next is due or anything else is written.
struct Spinner {
    timespec drawn_at{0, 0};
    bool waiting = false;
    bool shown = false;
    SpinnerPace pace;
    std::uint8_t row = 0, column = 0;
    char character = ' ';
    // After a stop the screen has moved on: the spinner goes on where the cursor is then.
    unsigned continued = 0;
    bool moved = false;
};

Text written;
Spinner spinner;

void write_bytes(const char* data, std::size_t n) { tty_write(data, n); }

void note_line(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n') written.current_line.clear();
        else if (written.current_line.size() < LONGEST_LINE) written.current_line.push_back(bytes[i]);
    }
    if (tty_output_is_terminal())
        terminal_state_keep_mid_line(tty_output_descriptor(), !written.current_line.empty() || spinner.shown);
}

void write_text(const char* bytes, std::size_t n) {
    write_bytes(bytes, n);
    note_line(bytes, n);
}

void draw_spinner() {
    // Given back on a stop and not in the foreground again: the screen is the shell's.
    if (tty_takes_escapes() && !terminal_state_take_again()) return;
    spinner.waiting = false;
    spinner_pace_drawn(&spinner.pace);
    if (!tty_takes_escapes()) {
        // No cursor moves: the character replaces the one before it.
        char bytes[2] = {'\b', spinner.character};
        write_bytes(spinner.shown ? bytes : bytes + 1, spinner.shown ? 2 : 1);
    } else {
        if (spinner.continued != terminal_state_continued()) {
            spinner.continued = terminal_state_continued();
            spinner.moved = true;
            tty_write_control("\x1b" "7");
        }
        if (spinner.moved) tty_write_control("\x1b" "8");
        else tty_move_cursor(spinner.row, spinner.column);
        write_bytes(&spinner.character, 1);
    }
    spinner.shown = true;
    terminal_state_keep_mid_line(tty_output_descriptor(), true);
    clock_gettime(CLOCK_MONOTONIC, &spinner.drawn_at);
}

bool spinner_due() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - spinner.drawn_at.tv_sec) * 1'000'000'000L + (now.tv_nsec - spinner.drawn_at.tv_nsec);
    return elapsed >= SPINNER_TERMINAL_INTERVAL_NS;
}
}  // namespace

void console_use_descriptors(int input, int output) {
    tty_use_descriptors(input, output);
    written = Text{};
    spinner = Spinner{};
    // A stop before this console began is no stop of its own.
    spinner.continued = terminal_state_continued();
    tty_query_forget();
}

void console_write(const char* text) {
    console_flush_spinner();
    write_text(text, std::strlen(text));
}

bool console_output_is_terminal() { return tty_output_is_terminal(); }

namespace {
bool spinner_hidden = false;
}  // namespace

void console_hide_spinner() { spinner_hidden = true; }

void console_show_spinner(std::uint8_t row, std::uint8_t column, char c) {
    if (spinner_hidden || !tty_output_is_terminal()) return;
    spinner.row = row;
    spinner.column = column;
    spinner.character = c;
    spinner.waiting = true;
    if (spinner_pace_asks_clock(&spinner.pace) && spinner_due()) draw_spinner();
}

void console_flush_spinner() {
    if (spinner.waiting) draw_spinner();
}

void console_erase_spinner() {
    spinner.waiting = false;
    if (!spinner.shown) return;
    spinner.shown = false;
    if (!tty_takes_escapes()) {
        write_bytes("\b \b", 3);
    } else if (spinner.moved) {
        tty_write_control("\x1b" "8 \x1b" "8");
    } else {
        tty_move_cursor(spinner.row, spinner.column);
        write_bytes(" ", 1);
        tty_move_cursor(spinner.row, spinner.column);
    }
    terminal_state_keep_mid_line(tty_output_descriptor(), !written.current_line.empty());
}

int console_read_line(char* buffer, int size) {
    console_flush_spinner();
    if (tty_input_is_terminal() && tty_takes_escapes() && tty_output_is_terminal()) {
        int length = edited_line_read(written.current_line.c_str(), buffer, size);
        note_line("\n", 1);
        return length;
    }
    LineReader line = line_start(buffer, size);
    unsigned continued = terminal_state_continued();
    for (;;) {
        int c = tty_read_byte_or_signal();
        if (c == TTY_SIGNAL) {
            // Back from a stop: the terminal dropped what was typed; ask again.
            if (continued != terminal_state_continued()) {
                continued = terminal_state_continued();
                terminal_state_take_again();
                line = line_start(buffer, size);
                std::string prompt = written.current_line;
                written.current_line.clear();
                write_text(prompt.data(), prompt.size());
            }
            continue;
        }
        if (line_take(&line, c)) break;
    }
    // The terminal echoed the line end: the cursor starts a new line.
    if (tty_input_is_terminal()) note_line("\n", 1);
    return line.length;
}

void console_discard_input() {
    // No read-ahead is ever done, so the program holds nothing to discard. Keys taken in
    // while waiting for a terminal's answer are still waiting at the keyboard: they stay.
}

void console_clear_screen() { tty_write_control("\x1b[H\x1b[2J"); }
