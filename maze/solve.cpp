// Solution search, dead-end clean-up and the measuring walk.
#include <bit>

#include "maze/maze.h"

namespace {

std::int16_t cell_contacts(char** cells, std::int16_t r, std::int16_t c,
                           std::int16_t last_cell_column, std::int16_t last_cell_row) {
    std::int16_t count = 0;
    for (int q = 0; q <= 5; ++q) {
        const int dr = BASE_DROW[q], dc = BASE_DCOL[q];
        const int nr = r + 2 * dr;
        const int nc = c + 2 * dc;
        // The far side is checked against the bounds before it is read; without a branch, as
        // the answer cannot be foreseen.
        const bool outside = (nr < 0) | (nr > last_cell_row) | (nc < 0) | (nc > last_cell_column);
        const bool path = cells[outside ? r : nr][outside ? c : nc] == 'S';
        count = static_cast<std::int16_t>(count + ((cells[r + dr][c + dc] == 'W') & (outside | path)));
    }
    return count;
}

// The first side from position q on, in the base order, with an opening; 6 for none. All six
// are looked at without a branch: which one it is cannot be foreseen.
std::int16_t first_open_side(char** cells, std::int16_t r, std::int16_t c, std::int16_t q) {
    unsigned open = 0;
    for (int k = 0; k <= 5; ++k)
        open |= static_cast<unsigned>(cells[r + BASE_DROW[k]][c + BASE_DCOL[k]] == ' ') << k;
    open &= 0x3Fu << q;
    return static_cast<std::int16_t>(open != 0 ? std::countr_zero(open) : 6);
}

}  // namespace

void solve_maze(std::uint8_t* stack, char** cells, std::int16_t* cells_on_path,
                std::int16_t* contacts, std::int16_t last_cell_column, std::int16_t last_cell_row) {
    *cells_on_path = 1;
    *contacts = 0;
    std::int16_t r = 2, c = 3;
    std::int16_t top = -1;
    cells[r][c] = 'S';
    std::int16_t q = 0;
    for (;;) {
        q = first_open_side(cells, r, c, q);
        if (q > 5) {
            const std::int16_t back = path_step_position(stack, top);
            cells[r][c] = ' ';
            r = static_cast<std::int16_t>(r - order_drow[back][0]);
            c = static_cast<std::int16_t>(c - order_dcol[back][0]);
            cells[r][c] = ' ';
            r = static_cast<std::int16_t>(r - order_drow[back][0]);
            c = static_cast<std::int16_t>(c - order_dcol[back][0]);
            --top;
            q = static_cast<std::int16_t>(back + 1);
            continue;
        }
        const std::int16_t wr = static_cast<std::int16_t>(r + order_drow[q][0]);
        const std::int16_t wc = static_cast<std::int16_t>(c + order_dcol[q][0]);
        cells[wr][wc] = 'S';
        const std::int16_t nr = static_cast<std::int16_t>(wr + order_drow[q][0]);
        const std::int16_t nc = static_cast<std::int16_t>(wc + order_dcol[q][0]);
        if (nr <= last_cell_row) {
            ++top;
            write_path_position(stack, top, static_cast<std::int8_t>(q));
            cells[nr][nc] = 'S';
            r = nr;
            c = nc;
        }
        if (nr >= last_cell_row) break;
        q = 0;
    }

    r = static_cast<std::int16_t>(last_cell_row - 2);
    c = static_cast<std::int16_t>(last_cell_column - 3);
    while (top >= 0) {
        *contacts = static_cast<std::int16_t>(
            *contacts + cell_contacts(cells, r, c, last_cell_column, last_cell_row));
        const std::int16_t back = path_step_position(stack, top);
        r = static_cast<std::int16_t>(r - 2 * order_drow[back][0]);
        c = static_cast<std::int16_t>(c - 2 * order_dcol[back][0]);
        --top;
        ++*cells_on_path;
    }
    *contacts = static_cast<std::int16_t>(
        *contacts + cell_contacts(cells, r, c, last_cell_column, last_cell_row));
}
