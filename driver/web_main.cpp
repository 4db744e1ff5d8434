// Entry of the web build: the same run, then word to the page. No signals in a browser.
#include <emscripten.h>

#include "driver/driver.h"
#include "platform/web/page.h"
#include "relief/relief.h"

int main(int argc, char** argv) {
    int status = run_wendril(argc, argv);
    page_ended(status);
    return status;
}

// For the page's check that this build's libm gives the view the same bits as the native one.
extern "C" EMSCRIPTEN_KEEPALIVE const double* web_view_angles(double elevation, double azimuth) {
    static double out[5];
    const ViewAngles a = view_angles(elevation, azimuth);
    out[0] = a.radians_per_degree;
    out[1] = a.ce;
    out[2] = a.se;
    out[3] = a.ca;
    out[4] = a.sa;
    return out;
}
