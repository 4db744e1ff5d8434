// The view's radians per degree, cosines and sines as this build's libm gives them, for the web
// page's test to hold the page's own against.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "relief/relief.h"

int main() {
    // Through memory, so the compiler cannot fold the calls with its own arithmetic.
    volatile double elevation = VIEW_ELEVATION;
    volatile double azimuth = VIEW_AZIMUTH;
    const ViewAngles a = view_angles(elevation, azimuth);
    const double values[5] = {a.radians_per_degree, a.ce, a.se, a.ca, a.sa};
    std::printf("{\"elevation\": %.17g, \"azimuth\": %.17g, \"bits\": [", VIEW_ELEVATION, VIEW_AZIMUTH);
    for (int k = 0; k < 5; ++k) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[k], sizeof bits);
        std::printf("%s\"%016" PRIx64 "\"", k > 0 ? ", " : "", bits);
    }
    std::printf("]}\n");
    return 0;
}
