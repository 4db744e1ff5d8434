// Placeholder until the relief phases land.
#include "relief/relief.h"
void set_up_view(double, double, double, double, std::int16_t, std::int16_t, double, double,
                 double*, double*, double*, double*, double*, double*) {}
void shade_surface(std::int16_t, std::int16_t, const double*, std::int32_t, std::int32_t*,
                   std::int32_t*) {}
void project_relief(std::int16_t, std::int16_t, double, double, double, double, double) {}
void sort_draw_list(std::int32_t) {}
