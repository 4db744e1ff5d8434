// Dithered pixel output: a grey level as a density of lit pixels, or a checkerboard.
#include <cstdint>

#include "platform/graphics.h"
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
