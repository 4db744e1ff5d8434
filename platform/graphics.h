// Graphics service: a 640 x 200 two-colour framebuffer and the display that shows it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 200;
// The screen as a person saw it: its pixels were 2.4 times as tall as wide.
constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr int screen_row_of_picture_row(int y) { return y * SCREEN_HEIGHT / PICTURE_HEIGHT; }
// The same for row Y of the picture drawn OUTPUT_ROWS tall, as the window and the terminal
// draw it: the rows of the saved .png, enlarged or reduced.
constexpr int screen_row_of_output_row(int y, int output_rows) {
    return screen_row_of_picture_row(y * PICTURE_HEIGHT / output_rows);
}

// Reads WENDRIL_DISPLAY, WENDRIL_SCREEN and WENDRIL_PLAN. A bad value is reported on standard
// error in one line; the result is then false. In the two file names "%d" is the number of the
// wait (1, 2), "%%" a percent sign.
bool graphics_configure();
// Whether the run saves a plan; the driver draws it only then.
bool graphics_plan_wanted();
// The plan for the waits to come, saved at each as the screen file is (the bytes are copied).
void graphics_set_plan(const char* bytes, std::size_t count);
bool graphics_set_mode();      // false when the chosen display cannot be opened
void graphics_restore_mode();  // closes the display; reports a screen or plan file that failed
bool graphics_screen_file_failed();  // either of them
void graphics_clear();
void graphics_set_colour(int colour);
void graphics_set_pixel(std::int16_t x, std::int16_t y);
void graphics_fill_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);

// Shows the screen on the display (and saves the screen file) when the graphics mode is set,
// then waits for one key without echo: from the window when it is open, else from the console.
// End of input, or a closed window, gives 0.
int graphics_wait_key();

// The framebuffer, row-major, one byte (0 or 1) a pixel.
const std::uint8_t* graphics_framebuffer();
// Row Y of the 640 x 480 picture, eight pixels a byte, the leftmost in the high bit, 1 for colour 1.
void graphics_pack_picture_row(const std::uint8_t* framebuffer, int y, std::uint8_t row[SCREEN_WIDTH / 8]);
