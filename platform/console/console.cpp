#include "platform/console/console.h"

#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/input/line.h"
#include "platform/console/spinner_pace.h"
#include "platform/input/key_decoder.h"
#include "platform/tty/tty_query.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"
#include "platform/text/utf8.h"

namespace {
// The text of the line the cursor stands in, as the program wrote it: redrawn after a stop.
constexpr std::size_t LONGEST_LINE = 512;
struct Text {
    std::string current_line;
};

// The rest of a key comes at once; a pause this long means there is no more (a lone Escape).
constexpr int KEY_PAUSE_MS = 60;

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

namespace {
int next_key(int timeout_ms, std::string* key);

int terminal_columns() {
    winsize size{};
    if (ioctl(tty_output_descriptor(), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// The prompt and the part of the line that fits after it, the cursor at its place, in one
// write; a line wider than the window scrolls sideways. FIRST: the first byte shown.
void draw_edited_line(const LineEdit& line, std::size_t* first) {
    const std::string& text = line.text;
    const std::size_t prompt_columns = line_columns(written.current_line, 0, written.current_line.size());
    const std::size_t columns = static_cast<std::size_t>(terminal_columns());
    const std::size_t room = columns > prompt_columns + 1 ? columns - prompt_columns - 1 : 1;
    if (*first > line.cursor) *first = line.cursor;
    while (*first < line.cursor && line_columns(text, *first, line.cursor) >= room) *first = utf8_next(text, *first);
    std::size_t last = *first;
    while (last < text.size() && line_columns(text, *first, utf8_next(text, last)) <= room) last = utf8_next(text, last);
    std::string out = "\r" + written.current_line;
    out.append(text, *first, last - *first);
    out += "\x1b[K\r";
    const std::size_t cursor_column = prompt_columns + line_columns(text, *first, line.cursor);
    if (cursor_column > 0) out += "\x1b[" + std::to_string(cursor_column) + "C";
    write_bytes(out.data(), out.size());
    terminal_state_keep_mid_line(tty_output_descriptor(), true);
}

// The seed line at a terminal that takes control sequences: keys held raw and the line
// edited here, so that cursor and function keys move in it instead of becoming part of it.
// What it stores is what the line reader makes of the edited bytes.
int edit_line(char* buffer, int size) {
    termios settings{};
    tcgetattr(tty_input_descriptor(), &settings);
    const LineControls controls{settings.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : settings.c_cc[VERASE],
                                settings.c_cc[VKILL] == _POSIX_VDISABLE ? 0 : settings.c_cc[VKILL],
                                settings.c_cc[VEOF] == _POSIX_VDISABLE ? 0 : settings.c_cc[VEOF]};
    tty_hold_keys();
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
    tty_release_keys();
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
    if (tty_input_is_terminal() && tty_takes_escapes() && tty_output_is_terminal()) return edit_line(buffer, size);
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

namespace {
// One whole key as console_next_key gives it; its bytes in KEY when it came from the terminal.
int next_key(int timeout_ms, std::string* key) {
    key->clear();
    bool held = tty_hold_keys();
    int result = CONSOLE_NO_KEY;
    bool ended = false;
    for (;;) {
        const std::string& typed = tty_typed();
        if (!typed.empty()) {
            InputToken token = next_input_token(typed, 0, ended, tty_query_report_awaited());
            if (token.kind == InputKind::incomplete) {
                TtyWait wait = tty_wait_input(KEY_PAUSE_MS);
                if (wait == TtyWait::signal) break;
                if (wait == TtyWait::ready) {
                    int c = tty_read_byte_or_signal();
                    if (c == TTY_SIGNAL) break;
                    if (c == TTY_END) ended = true;
                    else tty_keep_typed_byte(static_cast<char>(c));
                } else {
                    ended = true;
                }
                continue;
            }
            if (token.kind == InputKind::answer) {
                tty_query_late_answer(typed, token.length);
                tty_drop_typed(token.length);
                continue;
            }
            result = key_value(typed, 0, token.length);
            key->assign(typed, 0, token.length);
            tty_drop_typed(token.length);
            break;
        }
        if (ended) {
            result = CONSOLE_END;
            break;
        }
        if (!tty_input_is_terminal()) {
            // A pipe gives one byte a key, as it always did.
            int c = tty_read_byte();
            result = c == TTY_END ? CONSOLE_END : c;
            break;
        }
        if (!tty_in_foreground()) {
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
        if (tty_wait_input(timeout_ms) != TtyWait::ready) break;
        int c = tty_read_byte_or_signal();
        if (c == TTY_SIGNAL) break;
        if (c == TTY_END) ended = true;
        else tty_keep_typed_byte(static_cast<char>(c));
    }
    if (held) tty_release_keys();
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

void console_clear_screen() { tty_write_control("\x1b[H\x1b[2J"); }
