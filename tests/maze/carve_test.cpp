#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "maze/maze.h"
#include "maze_grids.h"

namespace {

using State = GeneratorState;

std::string columns_holding(const std::string& row, char wanted) {
    std::string out;
    for (std::size_t c = 0; c < row.size(); ++c)
        if (row[c] == wanted) out += std::to_string(c) + " ";
    return out;
}

TEST(CellGridSetUp, OutlinesOfAllCells) {
    MazeGrids g;
    set_up_cell_grid(g.cell_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW);
    EXPECT_EQ(columns_holding(g.cells.rows[0], 'W'),
              "2 3 4 10 11 12 18 19 20 26 27 28 34 35 36 42 43 44 50 51 52 ");
    EXPECT_EQ(columns_holding(g.cells.rows[1], 'W'),
              "1 5 9 13 17 21 25 29 33 37 41 45 49 53 ");
    EXPECT_EQ(columns_holding(g.cells.rows[2], 'W'),
              "0 3 6 7 8 11 14 15 16 19 22 23 24 27 30 31 32 35 38 39 40 43 46 47 48 51 54 ");
    EXPECT_EQ(g.cells.rows[36], g.cells.rows[0]);
    // Inside the grid, the class-0 columns of rows 4, 8, ... are the odd columns' centres.
    EXPECT_EQ(g.cells.rows[4][7], 'W');
    EXPECT_EQ(count_char(g.cells, 'W'), 753);
    EXPECT_EQ(count_char(g.cells, 'W') + count_char(g.cells, ' '), 37 * 55);
    for (auto centre : cell_centres()) EXPECT_EQ(g.cells.rows[centre.row][centre.column], 'W');
}

// A state whose next two values are a + b and then a + 2b.
State two_values(std::int16_t a, std::int16_t b) { return {a, b, 0, 0, 0, 0, 0, 0}; }

TEST(StartCell, DrawnFromTheFirstTwoValues) {
    struct Case {
        std::int16_t a, b, row, column;
    } cases[] = {
        {0, 0, 2, 3},    // v = 0, w = 0: the cell below the entrance
        {8, 5, 2, 3},    // v = 13, w = 18
        {11, 3, 8, 7},   // v = 14 (k = 1), w = 17: 4 * (17 mod 8 + 1)
        {7, 4, 32, 47},  // v = 11 (k = 11), w = 15: 4 * (15 mod 8 + 1)
        {7, 5, 34, 51},  // v = 12 (k = 12), w = 17: 4 * (17 mod 9) + 2
        {6, 0, 26, 27},  // v = 6 (k = 6), w = 6
    };
    for (const auto& c : cases) {
        State x = two_values(c.a, c.b);
        std::int16_t row = -1, column = -1;
        choose_start_cell(x.data(), HEX_COLUMNS, HEX_ROWS, &row, &column);
        EXPECT_EQ(row, c.row) << c.a << "," << c.b;
        EXPECT_EQ(column, c.column) << c.a << "," << c.b;
    }
}

TEST(DrawOrder, SkipsValuesFrom720) {
    // Values 720, 720, then 1440 - 727 = 713.
    State x{720, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(draw_order(x.data()), 713);
    EXPECT_EQ(x, (State{0, 0, 0, 0, 0, 720, 720, 713}));
    State y{5, 0, 0, 0, 0, 0, 0, 714};
    EXPECT_EQ(draw_order(y.data()), 719);
}

TEST(Acceptance, LengthAndContactThresholds) {
    struct Case {
        std::int16_t cells, contacts;
        bool accepted;
    } cases[] = {
        {36, 0, false}, {36, 54, false}, {37, 55, true}, {37, 56, false}, {47, 70, true},
        {40, 60, true}, {40, 61, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maze_accepted(c.cells, c.contacts, CELL_COUNT), c.accepted)
            << c.cells << " cells, " << c.contacts << " contacts";
}

// Cells joined through open walls, walked from (2, 3). Returns the number of cells reached,
// or -1 when a cell is reached twice (a cycle).
int reach_through_open_walls(const MazeGrids& g) {
    std::vector<std::vector<bool>> seen(CELL_ROWS, std::vector<bool>(CELL_COLUMNS, false));
    std::vector<CellCentre> todo{{2, 3}};
    seen[2][3] = true;
    int reached = 1;
    int walls = 0;
    while (!todo.empty()) {
        const CellCentre at = todo.back();
        todo.pop_back();
        for (int q = 0; q < 6; ++q) {
            const int wr = at.row + BASE_DROW[q], wc = at.column + BASE_DCOL[q];
            const int nr = wr + BASE_DROW[q], nc = wc + BASE_DCOL[q];
            if (nr < 0 || nr > LAST_CELL_ROW || nc < 0 || nc > LAST_CELL_COLUMN) continue;
            if (g.cells.rows[wr][wc] != ' ') continue;
            ++walls;
            if (seen[nr][nc]) continue;
            seen[nr][nc] = true;
            ++reached;
            todo.push_back({static_cast<std::int16_t>(nr), static_cast<std::int16_t>(nc)});
        }
    }
    // Each open wall is seen from both of its cells.
    return walls == 2 * (reached - 1) ? reached : -1;
}

TEST(Carving, SpanningTreeOfAllCells) {
    build_direction_orders();
    State counter{0, 8, 9, 8, 1, 6, 4, 0};
    for (int attempt = 0; attempt < 40; ++attempt) {
        MazeGrids g;
        const State before = [&] {
            State x;
            start_attempt_state(x.data(), counter.data());
            return x;
        }();
        const State after = carve_attempt(g, counter);

        for (auto centre : cell_centres())
            ASSERT_EQ(g.cells.rows[centre.row][centre.column], ' ') << attempt;
        EXPECT_EQ(count_char(g.cells, 'W'), 530) << attempt;
        EXPECT_EQ(count_char(g.cells, 'S'), 1) << attempt;
        EXPECT_EQ(g.cells.rows[0][3], 'S');
        EXPECT_EQ(reach_through_open_walls(g), 111) << attempt;

        // Two values for the start cell, then one order per cell entered.
        State x = before;
        next_random(x.data());
        next_random(x.data());
        for (int cell = 0; cell < 111; ++cell) draw_order(x.data());
        EXPECT_EQ(x, after) << attempt;

        advance_counter(counter.data());
    }
}

}  // namespace
