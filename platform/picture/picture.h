// The screen as a person saw it (640 x 480: its pixels were 2.4 times as tall as wide) and its
// fit into whatever shows it. Arithmetic over the framebuffer only: no system calls, no library.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/picture/framebuffer.h"

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
// How many times taller than wide a pixel of that screen was.
constexpr double PIXEL_ASPECT = 2.4;
constexpr int screen_row_of_picture_row(int y) { return y * SCREEN_HEIGHT / PICTURE_HEIGHT; }
// The screen pixel of output pixel (X, Y) of the picture drawn OUTPUT_COLUMNS x OUTPUT_ROWS, as
// the window and the terminal draw it: the rows of the saved .png, enlarged or reduced.
constexpr int screen_row_of_output_row(int y, int output_rows) {
    return screen_row_of_picture_row(y * PICTURE_HEIGHT / output_rows);
}
constexpr int screen_column_of_output_column(int x, int output_columns) { return x * PICTURE_WIDTH / output_columns; }

// Row Y of the 640 x 480 picture, eight pixels a byte, the leftmost in the high bit, 1 for colour 1.
void picture_pack_row(const std::uint8_t* framebuffer, int y, std::uint8_t row[SCREEN_WIDTH / 8]);

// The largest whole number of times 640 x 480 fits in WIDTH x HEIGHT; 0 when not once.
constexpr int picture_whole_multiple(int width, int height) {
    return width / PICTURE_WIDTH < height / PICTURE_HEIGHT ? width / PICTURE_WIDTH : height / PICTURE_HEIGHT;
}
// The picture's size in a room of WIDTH x HEIGHT pixels: the largest whole multiple, or, in a
// room smaller than 640 x 480, the largest size of the true aspect (some pixels left out).
struct PictureSize {
    int width;
    int height;
};
PictureSize picture_fit(int width, int height);

// The screen as a person sees it, PICTURE_W x PICTURE_H pixels at (LEFT, TOP) in an image of
// WIDTH x HEIGHT, a byte a pixel, 1 where lit; every pixel copied from one screen pixel. The
// padding is the screen's paper (its corner, which the relief never reaches): lit in INVERT.
std::vector<std::uint8_t> picture_lit(const std::uint8_t* framebuffer, int width, int height, int left, int top,
                                      int picture_w, int picture_h);
// The paper's colour: 1 when the screen's corner is lit.
inline std::uint8_t picture_paper(const std::uint8_t* framebuffer) { return framebuffer[0] & 1; }

// Row Y of the picture drawn PICTURE_W x PICTURE_H, as picture_lit draws it, as PICTURE_W RGBA
// pixels into ROW (for the page's canvas).
void picture_row_pixels(const std::uint8_t* framebuffer, int y, int picture_w, int picture_h, std::uint8_t* row);

// The block picture: the screen pixels that are not the background, with a small margin
// (symbols are too coarse to spend rows on the empty screen around the relief).
struct PictureBox {
    int left = 0, top = 0, right = SCREEN_WIDTH - 1, bottom = SCREEN_HEIGHT - 1;
};
PictureBox picture_box(const std::uint8_t* framebuffer);
// WIDTH x HEIGHT RGBA samples of the box: each the grey the dither stands for (its mean over a
// few dither steps) rather than the dither's noise, and with COLOURS the walls beside the
// solution, whose checkerboard would read as one more grey, in a colour of their own.
std::vector<std::uint8_t> picture_block_samples(const std::uint8_t* framebuffer, const PictureBox& box, int width,
                                                int height, bool colours);
