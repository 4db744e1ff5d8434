// Cell grid, wall raster and path stack of the run's size, owned by a test.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "maze/maze.h"

constexpr std::int16_t CELL_ROWS = 37, CELL_COLUMNS = 55;
constexpr std::int16_t LAST_CELL_ROW = 36, LAST_CELL_COLUMN = 54;
constexpr std::int16_t RASTER_ROWS = 148, RASTER_COLUMNS = 220;
constexpr std::int16_t LAST_RASTER_ROW = 147, LAST_RASTER_COLUMN = 219;
constexpr std::int16_t CELL_COUNT = 111, HEX_COLUMNS = 13, HEX_ROWS = 9;

// Rows and the row pointers the maze functions take; a copy points at its own rows.
struct CharGrid {
    std::vector<std::string> rows;
    std::vector<char*> pointers;

    CharGrid() = default;
    CharGrid(const CharGrid& other) : rows(other.rows) { bind(); }
    CharGrid& operator=(const CharGrid& other) {
        rows = other.rows;
        bind();
        return *this;
    }
    void bind() {
        pointers.clear();
        for (auto& row : rows) pointers.push_back(row.data());
    }
};

inline void make_grid(CharGrid& grid, int rows, int columns, char fill) {
    grid.rows.assign(rows, std::string(columns, fill));
    grid.bind();
}

inline long count_char(const CharGrid& grid, char wanted) {
    long n = 0;
    for (const auto& row : grid.rows)
        for (char ch : row) n += ch == wanted;
    return n;
}

struct MazeGrids {
    CharGrid cells, raster;
    std::vector<std::uint8_t> stack = std::vector<std::uint8_t>(333, 0xAA);
    MazeGrids() {
        make_grid(cells, CELL_ROWS, CELL_COLUMNS, '?');
        make_grid(raster, RASTER_ROWS, RASTER_COLUMNS, '?');
    }
    char** cell_rows() { return cells.pointers.data(); }
    char** raster_rows() { return raster.pointers.data(); }
};

// The 111 cell centres.
struct CellCentre {
    std::int16_t row, column;
};
inline std::vector<CellCentre> cell_centres() {
    std::vector<CellCentre> all;
    for (std::int16_t k = 0; k < 13; ++k) {
        const std::int16_t column = static_cast<std::int16_t>(4 * k + 3);
        if (k % 2 == 0)
            for (std::int16_t j = 0; j < 9; ++j) all.push_back({static_cast<std::int16_t>(4 * j + 2), column});
        else
            for (std::int16_t j = 0; j < 8; ++j) all.push_back({static_cast<std::int16_t>(4 * j + 4), column});
    }
    return all;
}

// The digit generator's counter or state.
using GeneratorState = std::array<std::int16_t, 8>;

// Sets up and carves one attempt from the counter, as the attempt loop does up to the
// entrance and exit, and returns the generator state left after the carving.
inline GeneratorState carve_attempt(MazeGrids& g, const GeneratorState& counter) {
    GeneratorState x;
    start_attempt_state(x.data(), counter.data());
    set_up_cell_grid(g.cell_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW);
    std::int16_t row = 0, column = 0;
    choose_start_cell(x.data(), HEX_COLUMNS, HEX_ROWS, &row, &column);
    g.cells.rows[row][column] = ' ';
    carve_maze(g.cell_rows(), g.stack.data(), row, column, x.data(), LAST_CELL_COLUMN,
               LAST_CELL_ROW);
    g.cells.rows[0][3] = 'S';
    g.cells.rows[LAST_CELL_ROW][LAST_CELL_COLUMN - 3] = ' ';
    return x;
}
