/*
 * Keeps one shared state for the terminal: its descriptors with cached facts about them, a counted
 * raw mode, and a buffer of bytes read but not yet used. Output goes through tty_write, and
 * control sequences pass a check of the terminal first. Reads take single bytes straight from the
 * descriptor and do not look in the typed-ahead buffer, so a caller consults tty_typed itself.
 * Each successful tty_hold_keys needs one tty_release_keys.
 */
#include "platform/tty/tty.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals/terminal_state.h"
#include "platform/system/write_all.h"

namespace {
// The descriptors and what they are, asked once each: the spinner asks on every advance.
struct Device {
    int input = 0;
    int output = 1;
    // In these three, -1 means not asked yet; 0 or 1 is the cached answer.
    int input_terminal = -1;
    int output_terminal = -1;
    int takes_escapes = -1;
};
// The terminal's settings from before the keys were first held, and how many hold them.
struct RawMode {
    // Meaningful only while holds is above 0.
    termios before_hold{};
    int holds = 0;
};
// Not yet handed out: keys typed while the terminal answered, the start of a key still coming.
struct TypedAhead {
    std::string bytes;
};

Device device;
RawMode raw_mode;
TypedAhead typed_ahead;
}  // namespace

// Call this with no hold in force: the count drops to 0 without the old settings being put back.
void tty_use_descriptors(int input, int output) {
    Device fresh;
    fresh.input = input >= 0 ? input : device.input;
    fresh.output = output >= 0 ? output : device.output;
    device = fresh;
    raw_mode = RawMode{};
    typed_ahead = TypedAhead{};
}

int tty_input_descriptor() { return device.input; }
int tty_output_descriptor() { return device.output; }

bool tty_input_is_terminal() {
    if (device.input_terminal < 0) {
        device.input_terminal = isatty(device.input) == 1 ? 1 : 0;
        // The first ask also passes on the descriptor, or -1 when input is no terminal.
        terminal_state_keep_input(device.input_terminal == 1 ? device.input : -1);
    }
    return device.input_terminal == 1;
}

bool tty_output_is_terminal() {
    if (device.output_terminal < 0) device.output_terminal = isatty(device.output) == 1 ? 1 : 0;
    return device.output_terminal == 1;
}

bool tty_takes_escapes() {
    if (device.takes_escapes < 0) {
        const char* term = std::getenv("TERM");
        bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
        device.takes_escapes = tty_output_is_terminal() && !dumb ? 1 : 0;
    }
    return device.takes_escapes == 1;
}

bool tty_in_foreground() { return terminal_state_in_foreground(device.input); }

TtyWindow tty_window() {
    winsize size{};
    if (ioctl(device.output, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void tty_write(const char* bytes, std::size_t length) { write_all(device.output, bytes, length); }

void tty_write_control(const char* sequence) {
    if (tty_takes_escapes()) tty_write(sequence, std::strlen(sequence));
}

std::size_t tty_cursor_move(char* text, int row, int column) {
    // Terminals count from 1, so row 0, column 0 becomes ESC [1;1H. Even two 11-character numbers
    // need only 27 bytes with the NUL.
    int n = std::snprintf(text, TTY_MOVE_LENGTH, "\x1b[%d;%dH", row + 1, column + 1);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void tty_move_cursor(int row, int column) {
    if (row == TTY_POSITION_SAVED && column == TTY_POSITION_SAVED) {
        // The literal is split because \x1b8 would read the 8 as another hex digit.
        tty_write_control("\x1b" "8");
        return;
    }
    char text[TTY_MOVE_LENGTH];
    tty_cursor_move(text, row, column);
    tty_write_control(text);
}

TtyEditing tty_editing_characters() {
    termios settings{};
    if (!tty_input_is_terminal() || tcgetattr(device.input, &settings) != 0) return TtyEditing{};
    auto character = [&](int index) {
        cc_t c = settings.c_cc[index];
        return c == _POSIX_VDISABLE || c == 0 ? -1 : static_cast<int>(c);
    };
    return TtyEditing{character(VERASE), character(VKILL), character(VEOF)};
}

bool tty_hold_keys() {
    // A nested hold only counts; reading the settings again would save the raw ones as the
    // originals.
    if (raw_mode.holds > 0) {
        ++raw_mode.holds;
        return true;
    }
    if (!tty_input_is_terminal() || tcgetattr(device.input, &raw_mode.before_hold) != 0) return false;
    termios raw = raw_mode.before_hold;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning while keys are held.
    raw.c_lflag |= ISIG;
    // A read blocks until one byte is there, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Kept for the signal handlers before the change, so that no moment is left uncovered.
    terminal_state_keep_settings(device.input, &raw_mode.before_hold, &raw);
    if (tcsetattr(device.input, TCSANOW, &raw) != 0) {
        // The change failed, so the handlers must not keep settings for a hold that never began.
        terminal_state_keep_settings(device.input, nullptr, nullptr);
        return false;
    }
    raw_mode.holds = 1;
    return true;
}

void tty_release_keys() {
    // With two holds, the first release only lowers the count to 1; a release without a hold does
    // nothing.
    if (raw_mode.holds == 0 || --raw_mode.holds > 0) return;
    // TCSANOW: keys typed ahead stay in the terminal for whoever reads next.
    tcsetattr(device.input, TCSANOW, &raw_mode.before_hold);
    // Cleared only after the settings are back, so the handlers' copy covers the whole change.
    terminal_state_keep_settings(device.input, nullptr, nullptr);
}

int tty_read_byte_or_signal() {
    unsigned char c;
    ssize_t n = read(device.input, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) return TTY_SIGNAL;
    // End of input and every read error other than EINTR end up here.
    return TTY_END;
}

int tty_read_byte() {
    for (;;) {
        int c = tty_read_byte_or_signal();
        if (c != TTY_SIGNAL) return c;
    }
}

TtyWait tty_wait_input(int timeout_ms) {
    pollfd p{device.input, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0) return errno == EINTR ? TtyWait::signal : TtyWait::ready;
    return ready > 0 ? TtyWait::ready : TtyWait::timeout;
}

const std::string& tty_typed() { return typed_ahead.bytes; }

void tty_keep_typed(const std::string& bytes) {
    constexpr std::size_t MOST_KEPT = 4096;
    std::string& kept = typed_ahead.bytes;
    // With 4090 bytes kept and 10 arriving, room is 6: the first 6 are appended and the last 4
    // dropped.
    std::size_t room = kept.size() < MOST_KEPT ? MOST_KEPT - kept.size() : 0;
    kept.append(bytes, 0, bytes.size() < room ? bytes.size() : room);
}

void tty_keep_typed_byte(char byte) { typed_ahead.bytes.push_back(byte); }

// A length beyond what is kept simply empties the buffer, since erase stops at the end.
void tty_drop_typed(std::size_t length) { typed_ahead.bytes.erase(0, length); }
