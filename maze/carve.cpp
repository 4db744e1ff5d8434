// Depth-first carving and the attempt loop.

#include "maze/maze.h"
#include "program/program.h"

// Counts attempts rejected on the model as well as those carved on the grid.
std::int32_t maze_attempts;
std::int16_t path_cells, path_contacts;

// There are 6! = 720 orders, while the generator yields 0 to 726. Values from 720 up are drawn
// past, because taking them modulo 720 would make orders 0 to 6 twice as likely.
std::int16_t draw_order(std::int16_t x[8]) {
    std::int16_t v = next_random(x);
    while (v >= 720) v = next_random(x);
    return v;
}

void choose_start_cell(std::int16_t x[8], std::int16_t hex_columns, std::int16_t hex_rows,
                       std::int16_t* row, std::int16_t* column) {
    // The first value is drawn in its own statement because C++ does not fix the order in which
    // arguments are evaluated; with two draws in one call, column and row could swap values.
    const std::int16_t v = next_random(x);
    start_cell_from_values(v, next_random(x), hex_columns, hex_rows, row, column);
}

// Depth-first search with an explicit stack instead of recursion. p is the current cell's order of
// directions and q the position in it to try next. Since only a cell still holding "W" at its
// centre is entered, the passages form a tree. Each push opens a new cell, so the stack needs at
// most one entry fewer than there are cells: 110 for 111 cells.
void carve_maze(char** cells, std::uint8_t* stack, std::int16_t row, std::int16_t column,
                std::int16_t x[8], std::int16_t last_cell_column, std::int16_t last_cell_row) {
    std::int16_t r = row, c = column;
    std::int16_t top = -1;
    std::int16_t p = draw_order(x);
    std::int16_t q = 0;
    for (;;) {
        while (q <= 5) {
            const std::int16_t nr = static_cast<std::int16_t>(r + 2 * order_drow[q][p]);
            const std::int16_t nc = static_cast<std::int16_t>(c + 2 * order_dcol[q][p]);
            // The range tests must come before the grid is read, as a step from a border cell can
            // land outside it.
            if (nc >= 1 && nc <= last_cell_column && nr >= 1 && nr <= last_cell_row &&
                cells[nr][nc] == 'W')
                break;
            ++q;
        }
        if (q > 5) {
            // All six directions are spent and no step is left to undo, so the search is back at
            // the start cell and finished.
            if (top < 0) return;
            q = path_step_position(stack, top);
            p = path_step_order(stack, top);
            --top;
            // The popped step is subtracted to return to the cell it was made from, and the search
            // resumes there in the same order, one position past the direction already used.
            r = static_cast<std::int16_t>(r - 2 * order_drow[q][p]);
            c = static_cast<std::int16_t>(c - 2 * order_dcol[q][p]);
            ++q;
            continue;
        }
        ++top;
        write_path_step(stack, top, static_cast<std::int8_t>(q), p);
        const std::int16_t nr = static_cast<std::int16_t>(r + 2 * order_drow[q][p]);
        const std::int16_t nc = static_cast<std::int16_t>(c + 2 * order_dcol[q][p]);
        cells[nr][nc] = ' ';
        // The wall lies halfway between the two centres: a step from (2, 3) to (6, 3) opens (4,
        // 3), one to (4, 7) opens (3, 5).
        cells[(r + nr) / 2][(c + nc) / 2] = ' ';
        r = nr;
        c = nc;
        p = draw_order(x);
        q = 0;
    }
}

bool run_maze_attempt(std::int16_t digits[8], char** cells, std::uint8_t* stack,
                      std::int16_t last_cell_column, std::int16_t last_cell_row,
                      std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows) {
    advance_spinner();
    ++maze_attempts;
    start_attempt_state(digits, seed_counter);
    set_up_cell_grid(cells, last_cell_column, last_cell_row);
    std::int16_t r = 0, c = 0;
    choose_start_cell(digits, hex_columns, hex_rows, &r, &c);
    cells[r][c] = ' ';
    carve_maze(cells, stack, r, c, digits, last_cell_column, last_cell_row);
    // The entrance and the exit are opened after the carving and before the solution search, which
    // needs both ends. For a last cell of (36, 54) the exit is (36, 51).
    cells[0][3] = 'S';
    cells[last_cell_row][last_cell_column - 3] = ' ';
    // The search reuses the path stack, whose entries the finished carving no longer needs.
    solve_maze(stack, cells, &path_cells, &path_contacts, last_cell_column, last_cell_row);
    advance_counter(seed_counter);
    return maze_accepted(path_cells, path_contacts, cell_count);
}

namespace {
void carve_until_accepted(std::int16_t digits[8], char** cells, char** raster, std::int16_t last_cell_column,
                          std::int16_t last_cell_row, std::uint8_t* stack, std::int16_t last_raster_column,
                          std::int16_t last_raster_row, std::int16_t cell_count, std::int16_t hex_columns,
                          std::int16_t hex_rows) {
    build_direction_orders();
    maze_attempts = 0;
    const bool modelled = set_up_outcome_model(last_cell_column, last_cell_row, hex_columns, hex_rows);
    // The grid has the last word: the attempt the model passes is made and judged on it in full.
    do {
        std::int16_t length = 0, contacts = 0;
        // Skips rejected attempts without touching the grid and stops with the counter still on
        // the passing one, so that run_maze_attempt repeats exactly that attempt. Without a usable
        // model this loop is passed over and each attempt is carved on the grid.
        while (modelled && !attempt_passes(seed_counter, cell_count, &length, &contacts)) {
            advance_spinner();
            ++maze_attempts;
            advance_counter(seed_counter);
        }
    } while (!run_maze_attempt(digits, cells, stack, last_cell_column, last_cell_row, cell_count,
                               hex_columns, hex_rows));
    // The raster is built once, from the accepted grid; rejected attempts never reach it.
    build_wall_raster(cells, raster, last_cell_column, last_cell_row, last_raster_column,
                      last_raster_row);
}
}  // namespace

void generate_maze(std::int16_t digits[8], char** cells, char** raster,
                   std::int16_t last_cell_column, std::int16_t last_cell_row, std::uint8_t* stack,
                   std::int16_t last_raster_column, std::int16_t last_raster_row,
                   std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows) {
    read_seed(digits);
    carve_until_accepted(digits, cells, raster, last_cell_column, last_cell_row, stack, last_raster_column,
                         last_raster_row, cell_count, hex_columns, hex_rows);
}

void generate_maze_of_seed(const char* seed, std::int16_t digits[8], char** cells, char** raster,
                           std::int16_t last_cell_column, std::int16_t last_cell_row, std::uint8_t* stack,
                           std::int16_t last_raster_column, std::int16_t last_raster_row,
                           std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows) {
    take_seed(seed, digits);
    carve_until_accepted(digits, cells, raster, last_cell_column, last_cell_row, stack, last_raster_column,
                         last_raster_row, cell_count, hex_columns, hex_rows);
}
