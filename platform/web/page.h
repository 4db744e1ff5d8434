// What the web page does for the platform layer: its text panel, seed box, keys and canvas.
// Defined in library.js; the waits let the page run while the program waits.
#pragma once
#include <cstdint>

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
// One key press: its character's code ("S" or "s" only for that plain key), PAGE_KEY_OTHER for a
// key without a character of its own or with Alt (and for Escape), which the program reads as
// KEY_OTHER like any other key that is not one byte.
constexpr int PAGE_KEY_OTHER = 27;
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
