// Perspective projection: pulls points toward the picture centre and gives each quad its key.
#include <cstdint>

#include "program/program.h"
#include "relief/relief.h"
#include "store/store.h"

void project_relief(std::int16_t grid_rows, std::int16_t grid_columns, double depth_max,
                    double horizontal_min, double horizontal_max, double vertical_min,
                    double vertical_max) {
    const double width = horizontal_max - horizontal_min;
    const double height = vertical_max - vertical_min;
    const double extent = height >= width ? height : width;
    const double eye_depth = extent * 1.1 + depth_max;
    // A picture without extent has nowhere to be pulled to.
    if (!(height < width || vertical_max != vertical_min)) return;
    const double horizontal_centre = (horizontal_max + horizontal_min) * 0.5;
    const double vertical_centre = (vertical_max + vertical_min) * 0.5;
    const double near_distance = eye_depth - depth_max;

    RecordWalk walk = walk_begin();
    std::int32_t n = 0;
    for (std::int16_t r = 0; r < grid_rows; ++r) {
        advance_spinner();
        for (std::int16_t c = 0; c < grid_columns; ++c, ++n) {
            std::uint32_t entry;
            std::uint8_t* own = walk_record(walk, n, entry);
            const double z = read_depth(own);
            const double h = read_horizontal(own);
            const double v = read_vertical(own);

            const QuadCorners q = quad_corners(r, c, n, grid_rows, grid_columns);
            // Corners visited earlier already hold their key; it is used as it stands, so
            // that ties in the sort come out the same.
            const QuadRecords quad = fetch_quad(walk, own, entry, n, q);
            const double d1 = read_depth(quad.p1);
            const double d2 = read_depth(quad.p2);
            const double d3 = read_depth(quad.p3);
            std::uint8_t* record = quad.own;
            write_horizontal(record, static_cast<float>(
                                         ((h - horizontal_centre) / (eye_depth - z)) * near_distance +
                                         horizontal_centre));
            write_vertical(record, static_cast<float>((near_distance / (eye_depth - z)) *
                                                          (v - vertical_centre) +
                                                      vertical_centre));
            write_depth(record, static_cast<float>((((d3 + d1) + d2) + z) * -0.25));
        }
    }
    walk_end(walk);
}
