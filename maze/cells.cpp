// What carving and the outcome model share: the set-up cell grid, the start cell and the
// acceptance test. Below both, so that neither calls into the other for them.
#include <cstring>
#include <vector>

#include "maze/maze.h"

namespace {
// The set-up grid does not change from attempt to attempt: it is made once and copied.
std::vector<char> set_up_grid;
// The size that set_up_grid was made for; -1 matches no real grid, so the first call builds it.
std::int16_t set_up_last_column = -1, set_up_last_row = -1;

// The outline repeats every 4 rows and 8 columns, that is, two hex columns standing half a cell
// apart. A "W" marks a wall or the centre of a cell not yet entered. Column class 0 in row class 1
// is the centre of a cell in an odd hex column; in the first and last rows no cell is centred
// there, so it stays blank and carving cannot enter it.
char set_up_cell(std::int16_t r, std::int16_t c, std::int16_t last_cell_row) {
    const int row_class = (r + 1) % 4;
    const int column_class = (c + 1) % 8;
    switch (row_class) {
        case 1:
            return (column_class >= 3 && column_class <= 5) ||
                           (column_class == 0 && r != 0 && r != last_cell_row)
                       ? 'W'
                       : ' ';
        case 2:
        case 0:
            return column_class == 2 || column_class == 6 ? 'W' : ' ';
        default:
            return column_class == 0 || column_class == 1 || column_class == 4 || column_class == 7
                       ? 'W'
                       : ' ';
    }
}
}  // namespace

void set_up_cell_grid(char** cells, std::int16_t last_cell_column, std::int16_t last_cell_row) {
    const std::size_t columns = static_cast<std::size_t>(last_cell_column + 1);
    if (last_cell_column != set_up_last_column || last_cell_row != set_up_last_row) {
        set_up_grid.resize(columns * static_cast<std::size_t>(last_cell_row + 1));
        for (std::int16_t r = 0; r <= last_cell_row; ++r)
            for (std::int16_t c = 0; c <= last_cell_column; ++c)
                set_up_grid[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)] =
                    set_up_cell(r, c, last_cell_row);
        set_up_last_column = last_cell_column;
        set_up_last_row = last_cell_row;
    }
    // Copied row by row because the rows of the caller's grid need not be adjacent in memory.
    for (std::int16_t r = 0; r <= last_cell_row; ++r)
        std::memcpy(cells[r], set_up_grid.data() + static_cast<std::size_t>(r) * columns, columns);
}

// Odd hex columns have one cell fewer and start two rows lower, hence the two formulas. With 13
// columns and 9 rows, v = 14 gives k = 1 and column 7, and w = 10 gives row 4 * (10 % 8 + 1) = 12.
// hex_rows must be at least 2, or the odd case divides by zero.
void start_cell_from_values(std::int16_t v, std::int16_t w, std::int16_t hex_columns,
                            std::int16_t hex_rows, std::int16_t* row, std::int16_t* column) {
    const std::int16_t k = static_cast<std::int16_t>(v % hex_columns);
    *column = static_cast<std::int16_t>(4 * k + 3);
    if (k % 2 == 1)
        *row = static_cast<std::int16_t>(4 * (w % (hex_rows - 1) + 1));
    else
        *row = static_cast<std::int16_t>(4 * (w % hex_rows) + 2);
}

// The route must cover at least a third of the cells and have at most one and a half contacts per
// route cell. For 111 cells that means 37 or more on the route, and a route of 37 may have up to
// 55 contacts.
bool maze_accepted(std::int16_t cells_on_path, std::int16_t contacts, std::int16_t cell_count) {
    return 3 * cells_on_path >= cell_count && 3 * cells_on_path >= 2 * contacts;
}
