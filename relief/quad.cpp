#include "relief/relief.h"

QuadCorners quad_corners(std::int16_t row, std::int16_t column, std::int32_t n,
                         std::int16_t grid_rows_, std::int16_t grid_columns_) {
    const bool last_row = row >= grid_rows_ - 1;
    const bool last_column = column >= grid_columns_ - 1;
    // Every case goes round its quad in the same sense, so all normals share a side.
    if (!last_row && !last_column) return {n + grid_columns_, n + grid_columns_ + 1, n + 1};
    if (!last_row) return {n - 1, n + grid_columns_ - 1, n + grid_columns_};
    if (!last_column) return {n + 1, n - grid_columns_ + 1, n - grid_columns_};
    return {n - grid_columns_, n - grid_columns_ - 1, n - 1};
}
