/*
 * Keeps the screen in one static array and a current colour that applies to each pixel and
 * rectangle drawn until it is set again; clearing writes 0 and leaves that colour alone.
 */
#include "platform/picture/framebuffer.h"

#include <cstring>

namespace {
std::uint8_t framebuffer[SCREEN_WIDTH * SCREEN_HEIGHT];
int current_colour = 0;
}  // namespace

const std::uint8_t* framebuffer_pixels() { return framebuffer; }

void framebuffer_clear() { std::memset(framebuffer, 0, sizeof framebuffer); }

void framebuffer_set_colour(int colour) { current_colour = colour & 1; }

void framebuffer_set_pixel(std::int16_t x, std::int16_t y) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    framebuffer[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(current_colour);
}

void framebuffer_fill_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    // The corners may come in either order and both are included. A rectangle wholly off the
    // screen ends with left past right, or top past bottom, and draws nothing.
    int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right >= SCREEN_WIDTH) right = SCREEN_WIDTH - 1;
    if (bottom >= SCREEN_HEIGHT) bottom = SCREEN_HEIGHT - 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) framebuffer[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(current_colour);
    }
}
