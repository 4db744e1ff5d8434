#include "relief/relief.h"

QuadCorners quad_corners(std::int16_t row, std::int16_t column, std::int32_t n,
                         std::int16_t grid_rows, std::int16_t grid_columns) {
    const bool last_row = row >= grid_rows - 1;
    const bool last_column = column >= grid_columns - 1;
    // Every case goes round its quad in the same sense, so all normals share a side.
    if (!last_row && !last_column) return {n + grid_columns, n + grid_columns + 1, n + 1};
    if (!last_row) return {n - 1, n + grid_columns - 1, n + grid_columns};
    if (!last_column) return {n + 1, n - grid_columns + 1, n - grid_columns};
    return {n - grid_columns, n - grid_columns - 1, n - 1};
}
