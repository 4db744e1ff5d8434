#include "platform/cursor.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/display.h"

namespace {
// The shape a text-mode cursor reports; any shape but (32, 32) shows it.
constexpr std::uint8_t DEFAULT_START_LINE = 6;
constexpr std::uint8_t DEFAULT_END_LINE = 7;
constexpr std::uint8_t HIDDEN_LINE = 32;
// A position that could not be asked for is kept by the terminal itself (save/restore cursor).
constexpr std::uint8_t POSITION_KEPT_BY_TERMINAL = 255;

// Asks the terminal where the cursor is. False when it does not answer in time.
bool query_position(int* row, int* column) {
    int in = console_input_descriptor();
    if (isatty(in) != 1) return false;
    termios saved;
    if (tcgetattr(in, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in, TCSANOW, &raw);
    console_write("\x1b[6n");
    char reply[32];
    int length = 0;
    bool done = false;
    while (!done && length < static_cast<int>(sizeof reply) - 1) {
        pollfd p{in, POLLIN, 0};
        int ready = poll(&p, 1, 500);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char c;
        if (read(in, &c, 1) != 1) break;
        reply[length++] = c;
        done = (c == 'R');
    }
    tcsetattr(in, TCSANOW, &saved);
    reply[length] = '\0';
    if (!done) return false;
    // The reply may follow keys typed ahead; the report is the last ESC [ row ; column R.
    for (int i = length - 1; i >= 0; --i) {
        if (reply[i] == '\x1b') return std::sscanf(reply + i, "\x1b[%d;%dR", row, column) == 2;
    }
    return false;
}
}  // namespace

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
    if (!console_output_is_terminal()) return;
    bool hidden = start_line == HIDDEN_LINE && end_line == HIDDEN_LINE;
    console_write(hidden ? "\x1b[?25l" : "\x1b[?25h");
}
