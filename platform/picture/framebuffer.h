// The 640 x 200 two-colour screen in memory, shared by every display.
#pragma once
#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 200;

// Row-major, one byte (0 or 1) a pixel.
const std::uint8_t* framebuffer_pixels();
void framebuffer_clear();
void framebuffer_set_colour(int colour);
// A pixel outside the screen is ignored; a rectangle is cut to the screen.
void framebuffer_set_pixel(std::int16_t x, std::int16_t y);
void framebuffer_fill_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
