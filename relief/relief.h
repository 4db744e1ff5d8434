// Relief geometry: view set-up, surface shading, perspective projection, depth sort.
#pragma once
#include <cstdint>

constexpr std::uint8_t KIND_FLOOR = 0;
constexpr std::uint8_t KIND_WALL = 1;
constexpr std::uint8_t KIND_PATH_WALL = 2;
constexpr double WALL_HEIGHT = 20.0;
constexpr int PATH_REACH = 4;
constexpr std::uint8_t SHADE_FULL = 249;
constexpr std::uint8_t SHADE_CHECKERED = 250;
constexpr std::uint8_t SHADE_HIDDEN = 251;

// Record numbers of the other three corners of the quad whose first corner is point (row,
// column), record N: the cell beyond it where there is one, else the cell that ends there.
struct QuadCorners {
    std::int32_t p1, p2, p3;
};
QuadCorners quad_corners(std::int16_t row, std::int16_t column, std::int32_t n,
                         std::int16_t grid_rows_, std::int16_t grid_columns_);

// Reads the wall raster, the cell grid and their last indices from the driver's values.
double height_at(double x, double y);
void set_up_view(double row_first, double row_last, double column_first, double column_last,
                 std::int16_t grid_rows_, std::int16_t grid_columns_, double azimuth,
                 double elevation, double* depth_max_, double* horizontal_min_,
                 double* horizontal_max_, double* vertical_min_, double* vertical_max_,
                 double light[3]);
void shade_surface(std::int16_t grid_rows_, std::int16_t grid_columns_, const double light[3],
                   std::int32_t record_count_, std::int32_t* shade_min_, std::int32_t* shade_max_);
void project_relief(std::int16_t grid_rows_, std::int16_t grid_columns_, double depth_max_,
                    double horizontal_min_, double horizontal_max_, double vertical_min_,
                    double vertical_max_);
void sort_draw_list(std::int32_t record_count_);
