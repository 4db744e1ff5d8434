#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "maze/maze.h"
#include "maze_grids.h"

namespace {

using Position = std::pair<int, int>;

class SolveMaze : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { build_direction_orders(); }

    // Every column of cells a vertical chain, the chains joined by the twelve down-right
    // steps from (2, 3): the route is those steps and then two steps down to (34, 51).
    static void build_comb(MazeGrids& g) {
        set_up_cell_grid(g.cell_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW);
        for (auto centre : cell_centres()) {
            g.cells.rows[centre.row][centre.column] = ' ';
            const int last = centre.column % 8 == 3 ? 34 : 32;
            if (centre.row < last) g.cells.rows[centre.row + 2][centre.column] = ' ';
        }
        for (int k = 0; k < 12; ++k) g.cells.rows[3 + 2 * k][5 + 4 * k] = ' ';
        g.cells.rows[0][3] = 'S';
        g.cells.rows[36][51] = ' ';
    }

    static std::set<Position> marks(const MazeGrids& g) {
        std::set<Position> s;
        for (int r = 0; r < CELL_ROWS; ++r)
            for (int c = 0; c < CELL_COLUMNS; ++c)
                if (g.cells.rows[r][c] == 'S') s.insert({r, c});
        return s;
    }
};

TEST_F(SolveMaze, ShortestRouteThroughAComb) {
    MazeGrids g;
    build_comb(g);
    std::int16_t cells = -1, contacts = -1;
    solve_maze(g.stack.data(), g.cell_rows(), &cells, &contacts, LAST_CELL_COLUMN, LAST_CELL_ROW);
    EXPECT_EQ(cells, 15);
    // Two boundary walls each at the start, (26, 51), (30, 51) and (34, 51); the closed
    // walls along the route face cells that are not on it.
    EXPECT_EQ(contacts, 8);

    std::set<Position> expected{{0, 3}, {36, 51}};
    for (int k = 0; k <= 12; ++k) expected.insert({2 + 2 * k, 3 + 4 * k});
    for (int k = 0; k < 12; ++k) expected.insert({3 + 2 * k, 5 + 4 * k});
    for (int r = 28; r <= 34; r += 2) expected.insert({r, 51});
    EXPECT_EQ(marks(g), expected);
    EXPECT_EQ(static_cast<long>(expected.size()), 2 * cells + 1);
}

TEST_F(SolveMaze, ContactsAlongAClosedWallCountFromBothSides) {
    MazeGrids g;
    build_comb(g);
    // Join columns 3 and 7 through (6, 3) -> (4, 7) instead of (2, 3) -> (4, 7). The route
    // now runs down to (6, 3) and back up to (4, 7), past the closed wall (3, 5) between
    // two of its own cells.
    g.cells.rows[3][5] = 'W';
    g.cells.rows[5][5] = ' ';
    std::int16_t cells = -1, contacts = -1;
    solve_maze(g.stack.data(), g.cell_rows(), &cells, &contacts, LAST_CELL_COLUMN, LAST_CELL_ROW);
    EXPECT_EQ(cells, 16);
    // The comb's 8, plus the two left walls of (6, 3), plus the wall (3, 5) from each side.
    EXPECT_EQ(contacts, 12);
}

TEST_F(SolveMaze, MarksOnlyTheRouteOfCarvedMazes) {
    GeneratorState counter{8, 9, 1, 5, 5, 6, 6, 9};
    for (int attempt = 0; attempt < 30; ++attempt) {
        MazeGrids g;
        carve_attempt(g, counter);
        const MazeGrids carved = g;

        std::int16_t cells = -1, contacts = -1;
        solve_maze(g.stack.data(), g.cell_rows(), &cells, &contacts, LAST_CELL_COLUMN,
                   LAST_CELL_ROW);
        const auto s = marks(g);
        EXPECT_EQ(static_cast<long>(s.size()), 2 * cells + 1) << attempt;
        EXPECT_TRUE(s.count({0, 3}) && s.count({2, 3}) && s.count({34, 51}) && s.count({36, 51}));
        // Nothing but open positions turned into marks; dead ends were put back.
        for (int r = 0; r < CELL_ROWS; ++r)
            for (int c = 0; c < CELL_COLUMNS; ++c)
                if (g.cells.rows[r][c] != carved.cells.rows[r][c]) {
                    ASSERT_TRUE(carved.cells.rows[r][c] == ' ' && g.cells.rows[r][c] == 'S')
                        << attempt << " at " << r << "," << c;
                }
        // The marks form one chain: each route cell between the ends has two marked walls.
        for (auto centre : cell_centres()) {
            if (!s.count({centre.row, centre.column})) continue;
            int marked_walls = 0;
            for (int q = 0; q < 6; ++q)
                marked_walls += s.count({centre.row + BASE_DROW[q], centre.column + BASE_DCOL[q]});
            EXPECT_EQ(marked_walls, 2) << attempt << " at " << centre.row << "," << centre.column;
        }
        // The same maze gives the same route and counts.
        MazeGrids again = carved;
        std::int16_t cells2 = -1, contacts2 = -1;
        solve_maze(again.stack.data(), again.cell_rows(), &cells2, &contacts2, LAST_CELL_COLUMN,
                   LAST_CELL_ROW);
        EXPECT_EQ(cells2, cells);
        EXPECT_EQ(contacts2, contacts);
        EXPECT_EQ(again.cells.rows, g.cells.rows);

        advance_counter(counter.data());
    }
}

}  // namespace
