#include "platform/console/cursor.h"

#include "platform/console/console.h"
#include "platform/tty/tty_query.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"

namespace {
// The shape a text-mode cursor reports; any shape but (32, 32) shows it.
constexpr std::uint8_t DEFAULT_START_LINE = 6;
constexpr std::uint8_t DEFAULT_END_LINE = 7;
constexpr std::uint8_t HIDDEN_LINE = 32;
// A position that could not be asked for is kept by the terminal itself (save/restore cursor).
constexpr std::uint8_t POSITION_KEPT_BY_TERMINAL = TTY_POSITION_SAVED;

// The shape set last, and whether hiding the cursor took the keys.
struct Cursor {
    bool hidden = false;
    bool keys_held = false;
};
Cursor cursor;
}  // namespace

bool cursor_is_hidden() { return cursor.hidden; }

void read_cursor(std::uint8_t* row, std::uint8_t* column, std::uint8_t* start_line,
                 std::uint8_t* end_line) {
    *start_line = DEFAULT_START_LINE;
    *end_line = DEFAULT_END_LINE;
    *row = 0;
    *column = 0;
    if (!tty_takes_escapes()) return;
    const TerminalAnswer& answer = tty_answers();
    if (answer.cursor_row > 0 && answer.cursor_column > 0) {
        *row = static_cast<std::uint8_t>(answer.cursor_row - 1);
        *column = static_cast<std::uint8_t>(answer.cursor_column - 1);
        return;
    }
    tty_write_control("\x1b" "7");
    *row = POSITION_KEPT_BY_TERMINAL;
    *column = POSITION_KEPT_BY_TERMINAL;
}

void set_cursor_position(std::uint8_t row, std::uint8_t column) { tty_move_cursor(row, column); }

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
    console_flush_spinner();
    bool hide = start_line == HIDDEN_LINE && end_line == HIDDEN_LINE;
    if (hide != cursor.hidden) {
        cursor.hidden = hide;
        // While the cursor is hidden the run owns the keyboard: keys are held without echo,
        // as the text screen never showed them, and wait for the key reads.
        if (hide) cursor.keys_held = tty_hold_keys();
        else if (cursor.keys_held) {
            cursor.keys_held = false;
            tty_release_keys();
        }
    }
    if (!tty_takes_escapes()) return;
    if (hide) terminal_state_keep_cursor_hidden(tty_output_descriptor(), true);
    tty_write_control(hide ? "\x1b[?25l" : "\x1b[?25h");
    if (!hide) terminal_state_keep_cursor_hidden(tty_output_descriptor(), false);
}
