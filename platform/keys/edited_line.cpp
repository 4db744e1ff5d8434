#include "platform/keys/edited_line.h"

#include <cstring>
#include <ctime>
#include <string>

#include "platform/input/key_decoder.h"
#include "platform/input/line.h"
#include "platform/keys/keys.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"

namespace {
// A paste is drawn when it has come, not byte by byte; while bytes keep coming the line is
// drawn at most this often, so that a slow one still shows.
constexpr long DRAW_INTERVAL_NS = 20'000'000;

struct Drawn {
    const char* prompt;
    std::size_t prompt_columns;
    std::size_t first = 0;  // the first byte of the line in view
    timespec at{0, 0};
};

long nanoseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
}

// The prompt and the part of the line that fits after it, the cursor at its place, in one
// write; a line wider than the window scrolls sideways.
void draw(const LineEdit& line, Drawn* drawn) {
    const int window = tty_window().columns;
    const std::size_t columns = window > 0 ? static_cast<std::size_t>(window) : 80;
    const std::size_t room = columns > drawn->prompt_columns + 1 ? columns - drawn->prompt_columns - 1 : 1;
    const LineView view = line_view(line, drawn->first, room);
    drawn->first = view.first;
    std::string out = "\r";
    out += drawn->prompt;
    line_shown(line.text, view.first, view.last, &out);
    out += "\x1b[K\r";
    const std::size_t cursor_column = drawn->prompt_columns + view.column;
    if (cursor_column > 0) out += "\x1b[" + std::to_string(cursor_column) + "C";
    tty_write(out.data(), out.size());
    terminal_state_keep_mid_line(tty_output_descriptor(), true);
    clock_gettime(CLOCK_MONOTONIC, &drawn->at);
}
}  // namespace

int edited_line_read(const char* prompt, char* buffer, int size) {
    const TtyEditing editing = tty_editing_characters();
    const LineControls controls{editing.erase, editing.kill, editing.end_of_input};
    tty_hold_keys();
    LineEdit line;
    const std::string prompt_text = prompt;
    Drawn drawn{prompt, line_columns(prompt_text, 0, prompt_text.size())};
    unsigned continued = terminal_state_continued();
    LineStep step = LineStep::editing;
    bool changed = false;
    std::string key;
    while (step == LineStep::editing) {
        int value = keys_next(-1, &key);
        if (continued != terminal_state_continued() && terminal_state_take_again()) {
            // Back from a stop: the prompt and the line so far again, on the line the stop left.
            continued = terminal_state_continued();
            draw(line, &drawn);
        }
        if (value == KEYS_NONE) continue;
        if (value == KEYS_END) {
            step = LineStep::end_of_input;
            break;
        }
        const std::size_t length = line.text.size(), cursor = line.cursor;
        if (key.size() > 1 && key[0] != '\x1b') line_insert(&line, key);
        else step = line_edit_key(&line, line_key_value(key, 0, key.size()), controls);
        // Every edit changes the length or moves the cursor; bytes past the most kept do neither.
        changed = changed || line.text.size() != length || line.cursor != cursor;
        if (step != LineStep::editing || !changed) continue;
        if (keys_waiting() && nanoseconds_since(drawn.at) < DRAW_INTERVAL_NS) continue;
        draw(line, &drawn);
        changed = false;
    }
    if (changed) draw(line, &drawn);
    tty_release_keys();
    LineReader reader = line_start(buffer, size);
    for (char c : line.text) line_take(&reader, static_cast<unsigned char>(c));
    line_take(&reader, step == LineStep::ended ? '\n' : -1);
    if (step == LineStep::ended) tty_write("\r\n", 2);
    return reader.length;
}
