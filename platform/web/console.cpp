// The console in the page: the panel for text, the seed box for the line, key presses.
#include "platform/console/console.h"

#include <cstring>
#include <emscripten.h>

#include "platform/console/cursor.h"
#include "platform/input/line.h"
#include "platform/console/spinner_pace.h"
#include "platform/web/page.h"

namespace {
// The page gets a turn at most every SPINNER_PAGE_INTERVAL_MS while the phases run: a turning
// spinner, keys taken in, and a page that never freezes. The clock is a call into the page, so it
// is asked about every ASK_MS whatever the phase: every `stride` advances, a stride that grows
// while the advances come fast (the sort's half microsecond) and shrinks when they come slowly.
// Strides are odd: with a multiple of four, every turn would show the same character.
constexpr double ASK_MS = 0.5;
constexpr int LONGEST_STRIDE_SHIFT = 10;
double last_turn_ms = 0.0;
double last_ask_ms = 0.0;
int stride_shift = 0;
int unclocked = 0;
bool spinner_waiting = false;
bool spinner_shown = false;
std::uint8_t spinner_row = 0, spinner_column = 0;
char spinner_character = ' ';

int stride() { return (1 << stride_shift) + 1; }

void draw_spinner() {
    spinner_waiting = false;
    spinner_shown = true;
    set_cursor_position(spinner_row, spinner_column);
    page_write(&spinner_character, 1);
}
}  // namespace

void console_write(const char* text) {
    console_flush_spinner();
    page_write(text, static_cast<int>(std::strlen(text)));
}

bool console_output_is_terminal() { return true; }

void console_show_spinner(std::uint8_t row, std::uint8_t column, char c) {
    spinner_row = row;
    spinner_column = column;
    spinner_character = c;
    spinner_waiting = true;
    if (++unclocked < stride()) return;
    unclocked = 0;
    double now = emscripten_get_now();
    double since = now - last_ask_ms;
    last_ask_ms = now;
    if (since < ASK_MS / 2 && stride_shift < LONGEST_STRIDE_SHIFT) ++stride_shift;
    if (since > ASK_MS * 2 && stride_shift > 0) --stride_shift;
    if (now - last_turn_ms < SPINNER_PAGE_INTERVAL_MS) return;
    draw_spinner();
    page_turn();
    last_turn_ms = last_ask_ms = emscripten_get_now();
}

void console_flush_spinner() {
    if (spinner_waiting) draw_spinner();
}

void console_erase_spinner() {
    spinner_waiting = false;
    if (!spinner_shown) return;
    spinner_shown = false;
    set_cursor_position(spinner_row, spinner_column);
    page_write(" ", 1);
    set_cursor_position(spinner_row, spinner_column);
}

int console_read_line(char* buffer, int size) {
    console_flush_spinner();
    page_begin_line();
    LineReader line = line_start(buffer, size);
    while (!line_take(&line, page_line_byte())) {
    }
    // No turn right after Enter: the browser holds a turn back until it has drawn the frame that
    // answers the key, so a turn now would cost a whole frame before the phases start.
    last_turn_ms = last_ask_ms = emscripten_get_now();
    return line.length;
}

// Keys pressed while the picture was drawn wait in the page for the next key read.
void console_discard_input() {}

void console_clear_screen() { page_clear(); }
