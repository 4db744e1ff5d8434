// What the web page does for the platform layer: its text panel, seed box, keys and canvas.
// Defined in library.js; the waits let the page run while the program waits.
#pragma once
#include <cstdint>

#include "platform/input/key_decoder.h"

extern "C" {
void page_write(const char* bytes, int length);  // at the panel's cursor, as a terminal would
void page_clear();
void page_move_cursor(int row, int column);
int page_cursor_row();
int page_cursor_column();
void page_show_cursor(int shown);
// The seed box at the cursor; then the bytes of the line typed there (UTF-8), "\n" last.
void page_begin_line();
int page_line_byte();
// One key press: its character's code ("S" or "s" only for that plain key), or one of the values
// below. The page script knows them by these same names: the build writes its table of them from this
// header and key_decoder.h (finish_page.mjs join).
constexpr int PAGE_KEY_ENTER = 13;      // Enter, as a terminal sends it
constexpr int PAGE_KEY_BACKSPACE = 127;
constexpr int PAGE_KEY_SOLUTION = 83;   // "S": the Solution button
// A key without a character of its own or with Alt (and Escape), as the key decoder reads any
// key that is not one byte: KEY_OTHER (key_decoder.h), which the End button gives too.
int page_key();
// Lets the page draw and take input; the program goes on afterwards.
void page_turn();
// The graphics mode set (1): the canvas shown, black. Restored (0): the last picture stays, to be saved.
void page_graphics_mode(int on);
// The framebuffer (one byte a pixel) and the picture's rows (eight pixels a byte) as they are now.
void page_show_screen(const std::uint8_t* framebuffer, int width, int height,
                      const std::uint8_t* picture_rows, int picture_height);
// The plan of the picture about to be shown (an SVG file's bytes), for the page to save and print.
void page_show_plan(const char* bytes, int length);
// The run is over, with this exit status.
void page_ended(int status);
}
