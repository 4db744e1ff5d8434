// Enlarging the cell grid into the wall raster.
#include <cstdlib>

#include "maze/maze.h"

void stamp_block(char** raster, std::int16_t x, std::int16_t y) {
    for (int dx = 0; dx <= 3; ++dx)
        for (int dy = 0; dy <= 3; ++dy) raster[y + dy][x + dx] = 'W';
}

void stamp_line(char** raster, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    const std::int16_t sx = x2 >= x1 ? 1 : -1;
    const std::int16_t sy = y2 >= y1 ? 1 : -1;
    const std::int16_t dx = static_cast<std::int16_t>(x2 - x1);
    const std::int16_t dy = static_cast<std::int16_t>(y2 - y1);
    std::int16_t err = 0;
    std::int16_t x = x1, y = y1;
    for (;;) {
        stamp_block(raster, x, y);
        if (x == x2 && y == y2) return;
        const std::int16_t ex = static_cast<std::int16_t>(err + dy * sx);
        const std::int16_t ey = static_cast<std::int16_t>(err - dx * sy);
        // Ties step in x.
        if (std::abs(ex) > std::abs(ey)) {
            y = static_cast<std::int16_t>(y + sy);
            err = ey;
        } else {
            x = static_cast<std::int16_t>(x + sx);
            err = ex;
        }
    }
}

void build_wall_raster(char** cells, char** raster, std::int16_t last_cell_column,
                       std::int16_t last_cell_row, std::int16_t last_raster_column,
                       std::int16_t last_raster_row) {
    for (std::int16_t y = 0; y <= last_raster_row; ++y)
        for (std::int16_t x = 0; x <= last_raster_column; ++x) raster[y][x] = ' ';
    for (std::int16_t r = 0; r <= last_cell_row; ++r) {
        for (std::int16_t c = 0; c < last_cell_column; ++c) {
            if (cells[r][c] != 'W') continue;
            const std::int16_t next = static_cast<std::int16_t>(c + 1);
            const std::int16_t x = static_cast<std::int16_t>(4 * c), y = static_cast<std::int16_t>(4 * r);
            const std::int16_t x_next = static_cast<std::int16_t>(4 * next);
            if (cells[r][next] == 'W') stamp_line(raster, x, y, x_next, y);
            if (r >= 1 && cells[r - 1][next] == 'W')
                stamp_line(raster, x, y, x_next, static_cast<std::int16_t>(y - 4));
            if (r + 1 <= last_cell_row && cells[r + 1][next] == 'W')
                stamp_line(raster, x, y, x_next, static_cast<std::int16_t>(y + 4));
        }
    }
}
