#include "platform/console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console_internal.h"
#include "platform/cursor.h"
#include "platform/line.h"
#include "platform/terminal_input.h"
#include "platform/terminal_query.h"
#include "platform/terminal_state.h"
#include "platform/write_all.h"

namespace {
int input_fd = 0;
int output_fd = 1;
// Asked once per descriptor: the spinner asks on every advance.
int output_terminal = -1;
int input_terminal = -1;
int takes_escapes = -1;

// The terminal's settings from before the keys were first held, and how many hold them.
termios settings_before_hold;
int hold_count = 0;

// Bytes from the terminal not yet handed out: keys typed while it answered, the start of a
// key still coming.
std::string pending;

// The text of the line the cursor stands in, as the program wrote it: redrawn after a stop.
constexpr std::size_t LONGEST_LINE = 512;
std::string current_line;

// The rest of a key comes at once; a pause this long means there is no more (a lone Escape).
constexpr int KEY_PAUSE_MS = 60;

// A spinner step no faster than a terminal can show it; the last one waits here until the
// next is due or anything else is written.
constexpr long SPINNER_INTERVAL_NS = 5'000'000;
// The clock is asked only every few advances: the sort advances every half microsecond.
constexpr int SPINNER_ADVANCES_PER_CLOCK = 16;
timespec spinner_drawn_at{0, 0};
bool spinner_waiting = false;
bool spinner_shown = false;
int spinner_advances_unclocked = SPINNER_ADVANCES_PER_CLOCK - 1;
std::uint8_t spinner_row = 0, spinner_column = 0;
char spinner_character = ' ';
// After a stop the screen has moved on: the spinner goes on where the cursor is then.
unsigned spinner_continued = 0;
bool spinner_moved = false;

// A console that is gone takes nothing; there is nothing useful to do about it.
void write_bytes(const char* data, std::size_t n) { write_all(output_fd, data, n); }

void note_line(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') current_line.clear();
        else if (current_line.size() < LONGEST_LINE) current_line.push_back(text[i]);
    }
    if (console_output_is_terminal()) terminal_state_keep_mid_line(output_fd, !current_line.empty() || spinner_shown);
}

void write_text(const char* text, std::size_t n) {
    write_bytes(text, n);
    note_line(text, n);
}

void draw_spinner() {
    // Given back on a stop and not in the foreground again: the screen is the shell's.
    if (console_takes_escapes() && !terminal_state_take_again()) return;
    spinner_waiting = false;
    spinner_advances_unclocked = 0;
    if (!console_takes_escapes()) {
        // No cursor moves: the character replaces the one before it.
        char text[2] = {'\b', spinner_character};
        write_bytes(spinner_shown ? text : text + 1, spinner_shown ? 2 : 1);
    } else {
        if (spinner_continued != terminal_state_continued()) {
            spinner_continued = terminal_state_continued();
            spinner_moved = true;
            console_write_control("\x1b" "7");
        }
        if (spinner_moved) console_write_control("\x1b" "8");
        else set_cursor_position(spinner_row, spinner_column);
        write_bytes(&spinner_character, 1);
    }
    spinner_shown = true;
    terminal_state_keep_mid_line(output_fd, true);
    clock_gettime(CLOCK_MONOTONIC, &spinner_drawn_at);
}

bool spinner_due() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - spinner_drawn_at.tv_sec) * 1'000'000'000L + (now.tv_nsec - spinner_drawn_at.tv_nsec);
    return elapsed >= SPINNER_INTERVAL_NS;
}

bool input_is_terminal() {
    if (input_terminal < 0) {
        input_terminal = isatty(input_fd) == 1 ? 1 : 0;
        terminal_state_keep_input(input_terminal == 1 ? input_fd : -1);
    }
    return input_terminal == 1;
}

// One byte, -1 at end of input, -2 when a signal came first.
int read_byte_or_signal() {
    unsigned char c;
    ssize_t n = read(input_fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) return -2;
    return -1;
}

int read_byte() {
    for (;;) {
        int c = read_byte_or_signal();
        if (c != -2) return c;
    }
}
}  // namespace

void console_use_descriptors(int input, int output) {
    if (input >= 0) input_fd = input;
    if (output >= 0) output_fd = output;
    output_terminal = -1;
    input_terminal = -1;
    takes_escapes = -1;
    pending.clear();
    current_line.clear();
    spinner_waiting = false;
    spinner_shown = false;
    spinner_moved = false;
    spinner_drawn_at = timespec{0, 0};
    spinner_advances_unclocked = SPINNER_ADVANCES_PER_CLOCK - 1;
    terminal_query_forget();
}

int console_input_descriptor() { return input_fd; }
int console_output_descriptor() { return output_fd; }

void console_write(const char* text) {
    console_flush_spinner();
    write_text(text, std::strlen(text));
}

void console_put_char(char c) {
    console_flush_spinner();
    write_text(&c, 1);
}

void console_write_control(const char* sequence) {
    if (console_takes_escapes()) write_bytes(sequence, std::strlen(sequence));
}

bool console_output_is_terminal() {
    if (output_terminal < 0) output_terminal = isatty(output_fd) == 1 ? 1 : 0;
    return output_terminal == 1;
}

bool console_takes_escapes() {
    if (takes_escapes < 0) {
        const char* term = std::getenv("TERM");
        bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
        takes_escapes = console_output_is_terminal() && !dumb ? 1 : 0;
    }
    return takes_escapes == 1;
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

void console_erase_spinner() {
    spinner_waiting = false;
    if (!spinner_shown) return;
    spinner_shown = false;
    if (!console_takes_escapes()) {
        write_bytes("\b \b", 3);
    } else if (spinner_moved) {
        console_write_control("\x1b" "8 \x1b" "8");
    } else {
        set_cursor_position(spinner_row, spinner_column);
        write_bytes(" ", 1);
        set_cursor_position(spinner_row, spinner_column);
    }
    terminal_state_keep_mid_line(output_fd, !current_line.empty());
}

namespace {
int next_key(int timeout_ms, std::string* key);

int terminal_columns() {
    winsize size{};
    if (ioctl(output_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// The prompt and the part of the line that fits after it, the cursor at its place, in one
// write; a line wider than the window scrolls sideways. FIRST: the first byte shown.
void draw_edited_line(const LineEdit& line, std::size_t* first) {
    const std::string& text = line.text;
    const std::size_t prompt_columns = line_columns(current_line, 0, current_line.size());
    const std::size_t columns = static_cast<std::size_t>(terminal_columns());
    const std::size_t room = columns > prompt_columns + 1 ? columns - prompt_columns - 1 : 1;
    auto next = [&](std::size_t at) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) ++at;
        return at;
    };
    if (*first > line.cursor) *first = line.cursor;
    while (*first < line.cursor && line_columns(text, *first, line.cursor) >= room) *first = next(*first);
    std::size_t last = *first;
    while (last < text.size() && line_columns(text, *first, next(last)) <= room) last = next(last);
    std::string out = "\r" + current_line;
    out.append(text, *first, last - *first);
    out += "\x1b[K\r";
    const std::size_t cursor_column = prompt_columns + line_columns(text, *first, line.cursor);
    if (cursor_column > 0) out += "\x1b[" + std::to_string(cursor_column) + "C";
    write_bytes(out.data(), out.size());
    terminal_state_keep_mid_line(output_fd, true);
}

// The seed line at a terminal that takes control sequences: keys held raw and the line
// edited here, so that cursor and function keys move in it instead of becoming part of it.
// What it stores is what the line reader makes of the edited bytes.
int edit_line(char* buffer, int size) {
    termios settings{};
    tcgetattr(input_fd, &settings);
    const LineControls controls{settings.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : settings.c_cc[VERASE],
                                settings.c_cc[VKILL] == _POSIX_VDISABLE ? 0 : settings.c_cc[VKILL],
                                settings.c_cc[VEOF] == _POSIX_VDISABLE ? 0 : settings.c_cc[VEOF]};
    console_hold_keys();
    LineEdit line;
    std::size_t first = 0;
    unsigned continued = terminal_state_continued();
    LineStep step = LineStep::editing;
    std::string key;
    while (step == LineStep::editing) {
        int value = next_key(-1, &key);
        if (continued != terminal_state_continued() && terminal_state_take_again()) {
            // Back from a stop: the prompt and the line so far again, on the line the stop left.
            continued = terminal_state_continued();
            draw_edited_line(line, &first);
        }
        if (value == CONSOLE_NO_KEY) continue;
        if (value == CONSOLE_END) {
            step = LineStep::end_of_input;
            break;
        }
        if (key.size() > 1 && key[0] != '\x1b') line_insert(&line, key);
        else step = line_edit_key(&line, line_key_value(key, 0, key.size()), controls);
        if (step == LineStep::editing) draw_edited_line(line, &first);
    }
    console_release_keys();
    LineReader reader = line_start(buffer, size);
    for (char c : line.text) line_take(&reader, static_cast<unsigned char>(c));
    line_take(&reader, step == LineStep::ended ? '\n' : -1);
    if (step == LineStep::ended) write_bytes("\r\n", 2);
    note_line("\n", 1);
    return reader.length;
}
}  // namespace

int console_read_line(char* buffer, int size) {
    console_flush_spinner();
    if (input_is_terminal() && console_takes_escapes() && console_output_is_terminal()) return edit_line(buffer, size);
    LineReader line = line_start(buffer, size);
    unsigned continued = terminal_state_continued();
    for (;;) {
        int c = read_byte_or_signal();
        if (c == -2) {
            // Back from a stop: the terminal dropped what was typed; ask again.
            if (continued != terminal_state_continued()) {
                continued = terminal_state_continued();
                terminal_state_take_again();
                line = line_start(buffer, size);
                std::string prompt = current_line;
                current_line.clear();
                write_text(prompt.data(), prompt.size());
            }
            continue;
        }
        if (line_take(&line, c)) break;
    }
    // The terminal echoed the line end: the cursor starts a new line.
    if (input_is_terminal()) note_line("\n", 1);
    return line.length;
}

bool console_hold_keys() {
    if (hold_count > 0) {
        ++hold_count;
        return true;
    }
    if (!input_is_terminal() || tcgetattr(input_fd, &settings_before_hold) != 0) return false;
    termios raw = settings_before_hold;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning while keys are held.
    raw.c_lflag |= ISIG;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Kept for the signal handlers before the change, so that no moment is left uncovered.
    terminal_state_keep_settings(input_fd, &settings_before_hold, &raw);
    if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
        terminal_state_keep_settings(input_fd, nullptr, nullptr);
        return false;
    }
    hold_count = 1;
    return true;
}

void console_release_keys() {
    if (hold_count == 0 || --hold_count > 0) return;
    // TCSANOW: keys typed ahead stay in the terminal for whoever reads next.
    tcsetattr(input_fd, TCSANOW, &settings_before_hold);
    terminal_state_keep_settings(input_fd, nullptr, nullptr);
}

void console_keep_typed(const std::string& bytes) {
    // A terminal that floods is not believed beyond this.
    constexpr std::size_t MOST_KEPT = 4096;
    std::size_t room = pending.size() < MOST_KEPT ? MOST_KEPT - pending.size() : 0;
    pending.append(bytes, 0, bytes.size() < room ? bytes.size() : room);
}

int console_wait_input(int timeout_ms) {
    pollfd p{input_fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0) return errno == EINTR ? -1 : 1;  // a broken descriptor: let the read say so
    return ready > 0 ? 1 : 0;
}

int console_read_input_byte() { return read_byte(); }

bool console_in_foreground() {
    pid_t group = tcgetpgrp(input_fd);
    return group == -1 || group == getpgrp();
}

namespace {
// One whole key as console_next_key gives it; its bytes in KEY when it came from the terminal.
int next_key(int timeout_ms, std::string* key) {
    key->clear();
    bool held = console_hold_keys();
    int result = CONSOLE_NO_KEY;
    bool ended = false;
    for (;;) {
        if (!pending.empty()) {
            InputToken token = next_input_token(pending, 0, ended, terminal_query_report_awaited());
            if (token.kind == InputKind::incomplete) {
                int ready = console_wait_input(KEY_PAUSE_MS);
                if (ready < 0) break;
                if (ready > 0) {
                    int c = read_byte_or_signal();
                    if (c == -2) break;
                    if (c < 0) ended = true;
                    else pending.push_back(static_cast<char>(c));
                } else {
                    ended = true;
                }
                continue;
            }
            if (token.kind == InputKind::answer) {
                terminal_query_late_answer(pending, token.length);
                pending.erase(0, token.length);
                continue;
            }
            result = key_value(pending, 0, token.length);
            key->assign(pending, 0, token.length);
            pending.erase(0, token.length);
            break;
        }
        if (ended) {
            result = CONSOLE_END;
            break;
        }
        if (!input_is_terminal()) {
            // A pipe gives one byte a key, as it always did.
            int c = read_byte();
            result = c < 0 ? CONSOLE_END : c;
            break;
        }
        if (!console_in_foreground()) {
            // In the background a read would stop the run at the shell's next key: it waits
            // to be brought back instead.
            constexpr int BACKGROUND_STEP_MS = 100;
            int step = timeout_ms >= 0 && timeout_ms < BACKGROUND_STEP_MS ? timeout_ms : BACKGROUND_STEP_MS;
            if (poll(nullptr, 0, step) < 0 || timeout_ms >= 0) break;
            continue;
        }
        if (terminal_state_given_back()) {
            // Back in the foreground after a stop: the terminal is the run's again, and whoever
            // shows something redraws it before the next key.
            terminal_state_take_again();
            break;
        }
        int ready = console_wait_input(timeout_ms);
        if (ready <= 0) break;
        int c = read_byte_or_signal();
        if (c == -2) break;
        if (c < 0) ended = true;
        else pending.push_back(static_cast<char>(c));
    }
    if (held) console_release_keys();
    return result;
}
}  // namespace

int console_next_key(int timeout_ms) {
    std::string key;
    return next_key(timeout_ms, &key);
}

void console_discard_input() {
    // No read-ahead is ever done, so the program holds nothing to discard. Keys taken in
    // while waiting for a terminal's answer are still waiting at the keyboard: they stay.
}

void console_clear_screen() { console_write_control("\x1b[H\x1b[2J"); }
