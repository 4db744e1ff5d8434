// View set-up: the relief grid's kinds, heights and view coordinates, and the view extremes.
#include <cmath>
#include <cstdint>
#include <vector>

#include "program/program.h"
#include "relief/relief.h"
#include "store/store.h"

namespace {
// 1/45 to the nearest double.
constexpr double ONE_FORTY_FIFTH = 0.022222222222222223;
static_assert(ONE_FORTY_FIFTH == 1.0 / 45.0);

bool path_within_reach(std::int16_t cr, std::int16_t cc) {
    for (std::int16_t dr = -PATH_REACH; dr <= PATH_REACH; ++dr) {
        for (std::int16_t dc = -PATH_REACH; dc <= PATH_REACH; ++dc) {
            if (std::abs(dr) + std::abs(dc) > PATH_REACH) continue;
            const int row = cr + dr;
            const int column = cc + dc;
            // Offsets off the cell grid are skipped, never wrapped to the far side.
            if (row < 0 || row > dimensions.last_cell_row || column < 0 ||
                column > dimensions.last_cell_column)
                continue;
            if (run_state.cell_grid[row][column] == 'S') return true;
        }
    }
    return false;
}

// While the view is set up the grids stand still, and the sixteen raster points of a cell share
// its answer: each cell is searched once (-1 not yet, 0 no path near, 1 path near).
bool remembering = false;
std::vector<std::int8_t> path_near_cell;
}  // namespace

double height_at(double x, double y) {
    const std::int16_t r = static_cast<std::int16_t>(x);
    if (r < 0 || r > dimensions.last_raster_row) return 0.0;
    const std::int16_t c = static_cast<std::int16_t>(y);
    if (c < 0 || c > dimensions.last_raster_column) return 0.0;
    if (run_state.wall_raster[r][c] != 'W') return 0.0;

    const std::int16_t cr = static_cast<std::int16_t>(r / 4);
    const std::int16_t cc = static_cast<std::int16_t>(c / 4);
    bool near;
    if (remembering) {
        std::int8_t& known = path_near_cell[static_cast<std::size_t>(cr) *
                                                static_cast<std::size_t>(dimensions.last_raster_column / 4 + 1) +
                                            static_cast<std::size_t>(cc)];
        if (known < 0) known = path_within_reach(cr, cc) ? 1 : 0;
        near = known == 1;
    } else {
        near = path_within_reach(cr, cc);
    }
    return near ? -WALL_HEIGHT : WALL_HEIGHT;
}

ViewAngles view_angles(double elevation, double azimuth) {
    ViewAngles a;
    // Degrees to radians: atan(1) is pi/4, times 1/45 is pi/180. A product, not a division by
    // 45, which can round differently.
    a.radians_per_degree = std::atan(1.0) * ONE_FORTY_FIFTH;
    a.ce = std::cos(elevation * a.radians_per_degree);
    a.se = std::sin(elevation * a.radians_per_degree);
    a.ca = std::cos(azimuth * a.radians_per_degree);
    a.sa = std::sin(azimuth * a.radians_per_degree);
    return a;
}

void set_up_view(double row_first, double row_last, double column_first, double column_last,
                 std::int16_t grid_rows, std::int16_t grid_columns, double azimuth,
                 double elevation, double* depth_max, double* horizontal_min,
                 double* horizontal_max, double* vertical_min, double* vertical_max,
                 double light[3]) {
    const ViewAngles angles = view_angles(elevation, azimuth);
    const double ce = angles.ce, se = angles.se, ca = angles.ca, sa = angles.sa;

    // Raster point (r, c) lies over cell (r / 4, c / 4).
    path_near_cell.assign(static_cast<std::size_t>(dimensions.last_raster_row / 4 + 1) *
                              static_cast<std::size_t>(dimensions.last_raster_column / 4 + 1),
                          -1);
    remembering = true;

    // The extremes start from the first point at full precision, not from its stored floats.
    const double h0 = std::fabs(height_at(row_first, column_first));
    const double u0 = row_first * ca + sa * column_first;
    double h_min = column_first * ca - sa * row_first;
    double h_max = h_min;
    double v_min = ce * h0 - se * u0;
    double v_max = v_min;
    double d_max = se * h0 + ce * u0;

    const double row_step =
        (row_last - row_first) / static_cast<double>(static_cast<std::int16_t>(grid_rows - 1));
    const double column_step = (column_last - column_first) /
                               static_cast<double>(static_cast<std::int16_t>(grid_columns - 1));

    double x = row_first;
    std::int32_t n = 0;
    RecordWalk walk = walk_begin();
    for (std::int16_t i = 0; i < grid_rows; ++i) {
        advance_spinner();
        double y = column_first;
        for (std::int16_t j = 0; j < grid_columns; ++j) {
            double h = height_at(x, y);
            std::uint8_t* record = walk_record(walk, n);
            write_kind(record, h > 0.0 ? KIND_WALL : (h == 0.0 ? KIND_FLOOR : KIND_PATH_WALL));
            h = std::fabs(h);
            write_row(record, i);
            write_column(record, j);
            const double u = sa * y + x * ca;
            const float horizontal = static_cast<float>(ca * y - x * sa);
            const float depth = static_cast<float>(se * h + ce * u);
            const float vertical = static_cast<float>(ce * h - se * u);
            write_horizontal(record, horizontal);
            write_depth(record, depth);
            write_vertical(record, vertical);

            if (static_cast<double>(depth) > d_max) d_max = depth;
            if (static_cast<double>(horizontal) < h_min) h_min = horizontal;
            if (static_cast<double>(horizontal) > h_max) h_max = horizontal;
            if (static_cast<double>(vertical) < v_min) v_min = vertical;
            if (static_cast<double>(vertical) > v_max) v_max = vertical;

            y = y + column_step;
            n = n + 1;
        }
        x = x + row_step;
    }

    walk_end(walk);
    remembering = false;
    *depth_max = d_max;
    *horizontal_min = h_min;
    *horizontal_max = h_max;
    *vertical_min = v_min;
    *vertical_max = v_max;

    const double length = std::sqrt((light[0] * light[0] + light[1] * light[1]) + light[2] * light[2]);
    light[0] = light[0] / length;
    light[1] = light[1] / length;
    light[2] = light[2] / length;
}
