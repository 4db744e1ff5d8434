#include "platform/cursor.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/signals.h"

namespace {
// The shape a text-mode cursor reports; any shape but (32, 32) shows it.
constexpr std::uint8_t DEFAULT_START_LINE = 6;
constexpr std::uint8_t DEFAULT_END_LINE = 7;
constexpr std::uint8_t HIDDEN_LINE = 32;
// A position that could not be asked for is kept by the terminal itself (save/restore cursor).
constexpr std::uint8_t POSITION_KEPT_BY_TERMINAL = 255;
constexpr int ANSWER_TIMEOUT_MS = 500;

bool hidden = false;
bool keys_held = false;

// The position report ESC [ row ; column R at the very end of TEXT, if it is there.
bool ends_with_report(const std::string& text, std::size_t* start, int* row, int* column) {
    std::size_t escape = text.rfind('\x1b');
    if (escape == std::string::npos || text.back() != 'R') return false;
    char tail;
    if (std::sscanf(text.c_str() + escape, "\x1b[%d;%d%c", row, column, &tail) != 3 || tail != 'R') return false;
    *start = escape;
    return true;
}

// Asks the terminal where the cursor is. False when it does not answer in time. Keys typed
// before the answer are kept for the key reads.
bool query_position(int* row, int* column) {
    if (!console_hold_keys()) return false;
    console_write("\x1b[6n");
    std::string reply;
    bool answered = false;
    std::size_t start = 0;
    while (!answered && reply.size() < 256) {
        int ready = console_wait_input(ANSWER_TIMEOUT_MS);
        if (ready < 0) continue;
        if (ready == 0) break;
        int c = console_read_input_byte();
        if (c < 0) break;
        reply.push_back(static_cast<char>(c));
        answered = ends_with_report(reply, &start, row, column);
    }
    console_release_keys();
    console_keep_typed(answered ? reply.substr(0, start) : reply);
    return answered;
}
}  // namespace

bool cursor_is_hidden() { return hidden; }

void read_cursor(std::uint8_t* row, std::uint8_t* column, std::uint8_t* start_line,
                 std::uint8_t* end_line) {
    *start_line = DEFAULT_START_LINE;
    *end_line = DEFAULT_END_LINE;
    *row = 0;
    *column = 0;
    if (!console_output_is_terminal()) return;
    int r = 0;
    int c = 0;
    if (query_position(&r, &c) && r >= 1 && c >= 1 && r < POSITION_KEPT_BY_TERMINAL &&
        c < POSITION_KEPT_BY_TERMINAL) {
        *row = static_cast<std::uint8_t>(r - 1);
        *column = static_cast<std::uint8_t>(c - 1);
        return;
    }
    console_write("\x1b" "7");
    *row = POSITION_KEPT_BY_TERMINAL;
    *column = POSITION_KEPT_BY_TERMINAL;
}

void set_cursor_position(std::uint8_t row, std::uint8_t column) {
    if (!console_output_is_terminal()) return;
    if (row == POSITION_KEPT_BY_TERMINAL && column == POSITION_KEPT_BY_TERMINAL) {
        console_write("\x1b" "8");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    console_write(text);
}

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
    console_flush_spinner();
    bool hide = start_line == HIDDEN_LINE && end_line == HIDDEN_LINE;
    if (hide != hidden) {
        hidden = hide;
        // While the cursor is hidden the run owns the keyboard: keys are held without echo,
        // as the text screen never showed them, and wait for the key reads.
        if (hide) keys_held = console_hold_keys();
        else if (keys_held) {
            keys_held = false;
            console_release_keys();
        }
    }
    if (!console_output_is_terminal()) return;
    if (hide) signals_keep_cursor_hidden(console_output_descriptor(), true);
    console_write(hide ? "\x1b[?25l" : "\x1b[?25h");
    if (!hide) signals_keep_cursor_hidden(console_output_descriptor(), false);
}
