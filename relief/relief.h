// Relief geometry: view set-up, surface shading, perspective projection, depth sort.
#pragma once
#include <cstdint>

#include "store/store.h"

constexpr double WALL_HEIGHT = 20.0;
constexpr int PATH_REACH = 4;

// Record numbers of the other three corners of the quad whose first corner is point (row,
// column), record N: the cell beyond it where there is one, else the cell that ends there.
struct QuadCorners {
    std::int32_t p1, p2, p3;
};
QuadCorners quad_corners(std::int16_t row, std::int16_t column, std::int32_t n,
                         std::int16_t grid_rows, std::int16_t grid_columns);

// The other three corners of the quad of point N, fetched in order after the point itself (OWN,
// at ENTRY of its page), and the point fetched again: nearly always the whole quad lies in the
// point's page, where every one of these fetches stays without asking the store.
struct QuadRecords {
    const std::uint8_t *p1, *p2, *p3;
    std::uint8_t* own;
};
[[gnu::always_inline]] inline QuadRecords fetch_quad(RecordWalk& walk, std::uint8_t* own, std::uint32_t entry,
                                                    std::int32_t n, const QuadCorners& q) {
    if (walk_in_page(entry, q.p1 - n) && walk_in_page(entry, q.p2 - n) && walk_in_page(entry, q.p3 - n)) {
        const std::uint8_t* p1 = walk_same_buffer(walk, own + (q.p1 - n) * RECORD_SIZE);
        const std::uint8_t* p2 = walk_same_buffer(walk, own + (q.p2 - n) * RECORD_SIZE);
        const std::uint8_t* p3 = walk_same_buffer(walk, own + (q.p3 - n) * RECORD_SIZE);
        return QuadRecords{p1, p2, p3, walk_same_buffer(walk, own)};
    }
    const std::uint8_t* p1 = walk_record(walk, q.p1);
    const std::uint8_t* p2 = walk_record(walk, q.p2);
    const std::uint8_t* p3 = walk_record(walk, q.p3);
    return QuadRecords{p1, p2, p3, walk_record(walk, n)};
}

// Radians per degree and the cosines and sines of the tilt and the turn, apart so that a build
// with another libm (the web page) can be checked to give the same bits.
struct ViewAngles {
    double radians_per_degree, ce, se, ca, sa;
};
ViewAngles view_angles(double elevation, double azimuth);

// Reads the wall raster, the cell grid and their last indices from the program-wide values.
double height_at(double x, double y);
void set_up_view(double row_first, double row_last, double column_first, double column_last,
                 std::int16_t grid_rows, std::int16_t grid_columns, double azimuth,
                 double elevation, double* depth_max, double* horizontal_min,
                 double* horizontal_max, double* vertical_min, double* vertical_max,
                 double light[3]);
void shade_surface(std::int16_t grid_rows, std::int16_t grid_columns, const double light[3],
                   std::int32_t record_count, std::int32_t* shade_min, std::int32_t* shade_max);
void project_relief(std::int16_t grid_rows, std::int16_t grid_columns, double depth_max,
                    double horizontal_min, double horizontal_max, double vertical_min,
                    double vertical_max);
void sort_draw_list(std::int32_t record_count);
