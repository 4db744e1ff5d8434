/*
 * Checks the way from a cell grid to the character raster: one 4 by 4 block, a line of such
 * blocks, then the walls of a whole maze. The block and line tests draw on a blank 24 by 24 grid
 * and compare all of it with the picture that stamped builds on its own. The maze tests need the
 * direction orders, built once for the suite; each then fills the cells, builds the raster and
 * looks at spans of it. There, cell position (r, c) covers raster rows 4r to 4r + 3 and columns 4c
 * to 4c + 3.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "maze/maze.h"
#include "maze_grids.h"

namespace {

using Anchors = std::vector<std::pair<int, int>>;  // (x, y)

// The raster that stamping blocks at these anchors gives.
CharGrid stamped(const Anchors& anchors, int offset_x, int offset_y) {
    CharGrid grid;
    make_grid(grid, 24, 24, ' ');
    // Blocks of neighbouring anchors overlap: x = 0 and x = 1 together cover columns 0 to 4.
    for (auto [x, y] : anchors)
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) grid.rows[offset_y + y + dy][offset_x + x + dx] = 'W';
    return grid;
}

TEST(StampBlock, FourByFour) {
    CharGrid grid;
    make_grid(grid, 24, 24, ' ');
    // The column comes before the row: the block fills columns 5 to 8 of rows 9 to 12. Unequal
    // coordinates make a swap of the two show.
    stamp_block(grid.pointers.data(), 5, 9);
    EXPECT_EQ(grid.rows, stamped({{5, 9}}, 0, 0).rows);
    EXPECT_EQ(count_char(grid, 'W'), 16);
}

// From one anchor to the next just one coordinate changes, by one, so a diagonal passes through
// corners: (0, 0) to (4, 4) takes nine anchors, not five. The comparison sees the blocks' union,
// not the order in which they were stamped.
TEST(StampLine, FourConnectedWalks) {
    struct Case {
        int x1, y1, x2, y2;
        Anchors anchors;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {0, 0, 0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {3, 3, 3, 3, {{3, 3}}},
        // The three links of the raster.
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {0, 4, 4, 0, {{0, 4}, {1, 4}, {1, 3}, {2, 3}, {2, 2}, {3, 2}, {3, 1}, {4, 1}, {4, 0}}},
        {0, 0, 4, 4, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}}},
        // Going up and left.
        {4, 4, 0, 2, {{4, 4}, {3, 4}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {0, 2}}},
    };
    const int offset = 8;  // room for walks to the left and up
    for (const auto& c : cases) {
        CharGrid grid;
        make_grid(grid, 24, 24, ' ');
        std::vector<char*> shifted;
        // Each pointer starts 8 columns into its row and the first one is for grid row 8, so the
        // walk's (0, 0) lands at grid (8, 8), as the offsets given to stamped expect.
        for (int r = offset; r < 24; ++r) shifted.push_back(grid.rows[r].data() + offset);
        stamp_line(shifted.data(), static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                   static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
        EXPECT_EQ(grid.rows, stamped(c.anchors, offset, offset).rows)
            << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
    }
}

class WallRaster : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { build_direction_orders(); }

    // A carved and solved maze from the scrambled counter of "hello".
    static void accepted_maze(MazeGrids& g) {
        carve_attempt(g, {0, 8, 9, 8, 1, 6, 4, 0});
        std::int16_t cells = 0, contacts = 0;
        solve_maze(g.stack.data(), g.cell_rows(), &cells, &contacts, LAST_CELL_COLUMN,
                   LAST_CELL_ROW);
    }

    // Both ends are included: 8 to 19 gives 12 characters, the width of three cell positions.
    static std::string span(const MazeGrids& g, int row, int first, int last) {
        return g.raster.rows[row].substr(first, last - first + 1);
    }
};

TEST_F(WallRaster, BlocksOfEveryWallAndOpenCells) {
    MazeGrids g;
    accepted_maze(g);
    const auto before = g.cells.rows;
    build_wall_raster(g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW,
                      LAST_RASTER_COLUMN, LAST_RASTER_ROW);
    EXPECT_EQ(g.cells.rows, before);
    // The two counts add up to the full raster only if no position holds a third character.
    EXPECT_EQ(count_char(g.raster, 'W') + count_char(g.raster, ' '), 148L * 220);
    // Every wall character is linked, so its own block is stamped.
    for (int r = 0; r < CELL_ROWS; ++r)
        for (int c = 0; c < CELL_COLUMNS; ++c) {
            if (g.cells.rows[r][c] == 'W') {
                EXPECT_EQ(g.raster.rows[4 * r][4 * c], 'W') << r << "," << c;
            }
        }
    // No band crosses a cell's centre block.
    for (auto centre : cell_centres())
        for (int dy = 0; dy < 4; ++dy)
            EXPECT_EQ(span(g, 4 * centre.row + dy, 4 * centre.column, 4 * centre.column + 3), "    ");
}

TEST_F(WallRaster, EntranceAndExitGaps) {
    MazeGrids g;
    accepted_maze(g);
    build_wall_raster(g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW,
                      LAST_RASTER_COLUMN, LAST_RASTER_ROW);
    // The entrance is cell position (0, 3), so its gap is raster columns 12 to 15; the exit at
    // (36, 51) gives columns 204 to 207 in rows 144 to 147. The wall blocks on either side must
    // stay whole.
    for (int y = 0; y <= 3; ++y) EXPECT_EQ(span(g, y, 8, 19), "WWWW    WWWW") << y;
    for (int y = 144; y <= 147; ++y) EXPECT_EQ(span(g, y, 200, 211), "WWWW    WWWW") << y;
}

TEST_F(WallRaster, OpenedWallRemovesItsBand) {
    // Two cells of an otherwise untouched outline: (2, 3) and (6, 3), with the wall
    // (4, 3) between them open. The top edge of (6, 3) is (4, 2..4); its middle goes.
    MazeGrids g;
    set_up_cell_grid(g.cell_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW);
    // Copied before the wall is opened, so the two grids differ in one cell position alone.
    MazeGrids closed = g;
    g.cells.rows[4][3] = ' ';
    for (auto* m : {&g, &closed})
        build_wall_raster(m->cell_rows(), m->raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW,
                          LAST_RASTER_COLUMN, LAST_RASTER_ROW);
    // Cell row 4 is raster rows 16 to 19, and columns 8 to 19 are its positions 2 to 4.
    for (int y = 16; y <= 19; ++y) {
        EXPECT_EQ(span(closed, y, 8, 19), "WWWWWWWWWWWW") << y;
        EXPECT_EQ(span(g, y, 8, 19), "WWWW    WWWW") << y;
    }
    // Only that one gap differs.
    long differences = 0;
    for (int y = 0; y < RASTER_ROWS; ++y)
        for (int x = 0; x < RASTER_COLUMNS; ++x)
            differences += g.raster.rows[y][x] != closed.raster.rows[y][x];
    EXPECT_EQ(differences, 16);
}

}  // namespace
