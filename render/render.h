// Shaded rendering: the painter's scan conversion and the dithered pixel output.
#pragma once
#include <array>
#include <cstdint>

constexpr std::int32_t DITHER_MULTIPLIER = 59;

void render_relief(std::int16_t grid_rows, std::int16_t grid_columns, std::int32_t record_count,
                   double horizontal_min, double horizontal_max, double vertical_min,
                   double vertical_max, std::int16_t show_solution, double pixel_aspect,
                   std::int32_t shade_min, std::int32_t shade_max);
void put_dithered_pixel(std::int16_t x, std::int16_t y, std::int32_t shade);
// put_dithered_pixel for every column from FROM to TO of row Y, in that order.
void put_dithered_span(int from, int to, std::int16_t y, std::int32_t shade);
extern std::uint64_t pixels_drawn;  // pixels put, for tests and benchmarks

// The pieces of render_relief, for tests.
struct ScreenMapping {
    double horizontal_min, vertical_min, pixel_aspect;
    double screen_scale, screen_x_offset, screen_y_offset;
};
ScreenMapping map_screen(double horizontal_min, double horizontal_max, double vertical_min,
                         double vertical_max, double pixel_aspect);
struct Pixel {
    std::int16_t x, y;
};
Pixel map_corner(const ScreenMapping& mapping, double h, double v);
// Fills the quad with corners (sx[k], sy[k]), k = 0..3, scanline by scanline.
void fill_quad(const std::array<std::int16_t, 4>& sx, const std::array<std::int16_t, 4>& sy,
               std::int32_t shade);
// A first-corner shade below SHADE_CHECKERED spread over 0 .. SHADE_FULL.
std::int32_t stretch_shade(std::int32_t shade, std::int32_t shade_min, std::int32_t shade_max);
std::int32_t dither_threshold(std::int16_t x, std::int16_t y);
