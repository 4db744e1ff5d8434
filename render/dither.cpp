// Dithered pixel output: a grey level as a density of lit pixels, or a checkerboard.
#include <cstdint>

#include "platform/graphics/graphics.h"
#include "program/program.h"
#include "render/render.h"
#include "store/store.h"

std::uint64_t pixels_drawn = 0;

std::int32_t dither_threshold(std::int16_t x, std::int16_t y) {
    // 59 and 249 share no factor, so any 249 consecutive pixels take every threshold once.
    return ((640 * static_cast<std::int32_t>(y) + static_cast<std::int32_t>(x)) * DITHER_MULTIPLIER) %
           SHADE_FULL;
}

void put_dithered_pixel(std::int16_t x, std::int16_t y, std::int32_t shade) {
    ++pixels_drawn;
    int colour;
    if (shade < SHADE_CHECKERED) {
        colour = dither_threshold(x, y) < shade ? 1 : 0;
    } else {
        colour = static_cast<std::int16_t>(x + y) % 2 != 0 ? 1 : 0;
    }
    if (run_state.invert_mode) colour = 1 - colour;
    graphics_set_colour(colour);
    graphics_set_pixel(x, y);
}

void put_dithered_span(int from, int to, std::int16_t y, std::int32_t shade) {
    if (from > to) return;
    pixels_drawn += static_cast<std::uint64_t>(to - from + 1);
    const bool invert = run_state.invert_mode != 0;
    // Pixels off the screen change nothing but the current colour, which ends as the last one's.
    const int first = from < 0 ? 0 : from;
    const int last = to > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : to;
    if (y >= 0 && y < SCREEN_HEIGHT && first <= last) {
        if (shade < SHADE_CHECKERED) {
            // On the screen the threshold only grows by the multiplier from pixel to pixel.
            std::int32_t threshold = dither_threshold(static_cast<std::int16_t>(first), y);
            for (int x = first; x <= last; ++x) {
                graphics_set_colour((threshold < shade) != invert ? 1 : 0);
                graphics_set_pixel(static_cast<std::int16_t>(x), y);
                threshold += DITHER_MULTIPLIER;
                if (threshold >= SHADE_FULL) threshold -= SHADE_FULL;
            }
        } else {
            for (int x = first; x <= last; ++x) {
                graphics_set_colour(((x + y) % 2 != 0) != invert ? 1 : 0);
                graphics_set_pixel(static_cast<std::int16_t>(x), y);
            }
        }
        // The span's last pixel was drawn, so its colour is the current one.
        if (last == to) return;
    }
    const auto end = static_cast<std::int16_t>(to);
    int colour = shade < SHADE_CHECKERED ? (dither_threshold(end, y) < shade ? 1 : 0)
                                         : (static_cast<std::int16_t>(end + y) % 2 != 0 ? 1 : 0);
    if (invert) colour = 1 - colour;
    graphics_set_colour(colour);
}
