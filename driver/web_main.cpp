// Entry of the web build: the same run, then word to the page. No signals in a browser.
#include <emscripten.h>

#include <cstdint>

#include "driver/driver.h"
#include "maze/maze.h"
#include "program/program.h"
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

// The maze for the page's plan, on which a person traces a route through its open sides: read
// from the cell grid while the plan is offered. Sixteen-bit values: the number of cells, the
// index of the entrance's cell and of the exit's, the cells on the route between them (the
// maze is a tree: the one route is the shortest), then for each cell its grid row and column
// and a bit for each open side (bit q for the side at BASE_DROW[q], BASE_DCOL[q]). The sides
// out of the maze are walls but the entrance's and the exit's.
extern "C" EMSCRIPTEN_KEEPALIVE const std::int16_t* web_maze() {
    constexpr int MOST_CELLS = 1024;
    static std::int16_t out[4 + 3 * MOST_CELLS];
    char** cells = run_state.cell_grid;
    const int last_row = dimensions.last_cell_row, last_column = dimensions.last_cell_column;
    int count = 0;
    out[1] = out[2] = -1;
    for (int c = 3; c + 3 <= last_column; c += 4) {
        const int odd = (c - 3) / 4 % 2;
        for (int r = odd ? 4 : 2; r + 2 + 2 * odd <= last_row && count < MOST_CELLS; r += 4) {
            int open = 0;
            for (int q = 0; q < 6; ++q)
                if (cells[r + BASE_DROW[q]][c + BASE_DCOL[q]] != 'W') open |= 1 << q;
            if (r == 2 && c == 3) out[1] = static_cast<std::int16_t>(count);
            if (r + 2 == last_row && c + 3 == last_column) out[2] = static_cast<std::int16_t>(count);
            std::int16_t* cell = out + 4 + 3 * count++;
            cell[0] = static_cast<std::int16_t>(r);
            cell[1] = static_cast<std::int16_t>(c);
            cell[2] = static_cast<std::int16_t>(open);
        }
    }
    out[0] = static_cast<std::int16_t>(count);
    out[3] = path_cells;
    return out;
}
