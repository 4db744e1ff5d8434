// Placeholder until the renderer lands.
#include "render/render.h"
// Neither empty body below touches this count, so drawing through them leaves it unchanged.
std::uint64_t pixels_drawn = 0;
void render_relief(std::int16_t, std::int16_t, std::int32_t, double, double, double, double,
                   std::int16_t, double, std::int32_t, std::int32_t) {}
void put_dithered_pixel(std::int16_t, std::int16_t, std::int32_t) {}
