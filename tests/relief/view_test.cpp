/*
 * Checks the step from maze to relief points: the height found at a position, and the records and
 * extremes that the view set-up makes of those heights. The height cases write single marks into
 * the blank raster and cell grid of the fixture and call height_at directly. The view tests
 * prepare the same grids, fill the store with one record per grid point, run the set-up and read
 * the records back in row order. Two of them go through the driver's phase and find the extremes
 * in run_state, while the third calls set_up_view with its own small grid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "driver/driver.h"
#include "relief/relief.h"
#include "tests/relief/record_fixture.h"

namespace {

struct HeightCase {
    const char* what;
    int wall_row, wall_column;  // raster "W", or -1
    int mark_row, mark_column;  // cell-grid "S", or -1
    double x, y;
    // Floor is 0 and a wall 20; a wall near a mark is -20. The sign only tells the two walls
    // apart, as the view still raises both by 20.
    double expected;
};

// A cell spans 4 x 4 raster points, so raster point (40, 40) lies in cell (10, 10). A mark counts
// when its row and column distances add up to at most 4: (12, 12) gives 2 + 2 and is in reach,
// (14, 11) gives 4 + 1 and is not. Positions are truncated toward zero, which brings -0.5 into row
// 0 but leaves -1.0 outside. The raster is 148 x 220 points, or 37 x 55 cells, so (36, 0) and (0,
// 54) are the marks a negative index would wrap to.
const HeightCase HEIGHT_CASES[] = {
    {"floor", -1, -1, -1, -1, 5.0, 5.0, 0.0},
    {"wall without a mark", 5, 5, -1, -1, 5.0, 5.0, 20.0},
    {"mark four rows down", 40, 40, 14, 10, 40.0, 40.0, -20.0},
    {"mark four columns left", 40, 40, 10, 6, 40.0, 40.0, -20.0},
    {"mark two and two", 40, 40, 12, 12, 40.0, 40.0, -20.0},
    {"mark at (4, 1) is too far", 40, 40, 14, 11, 40.0, 40.0, 20.0},
    {"mark at (3, 2) is too far", 40, 40, 13, 12, 40.0, 40.0, 20.0},
    {"mark at (5, 0) is too far", 40, 40, 15, 10, 40.0, 40.0, 20.0},
    {"raster point in the same cell", 43, 41, 14, 10, 43.9, 41.2, -20.0},
    {"no wrap to the last cell row", 0, 0, 36, 0, 0.0, 0.0, 20.0},
    {"no wrap to the last cell column", 0, 0, 0, 54, 0.0, 0.0, 20.0},
    {"mark inside the grid near its edge", 0, 0, 4, 0, 0.0, 0.0, -20.0},
    {"-0.5 truncates into raster row 0", 0, 10, -1, -1, -0.5, 10.0, 20.0},
    {"-1.0 lies outside the raster", 0, 10, -1, -1, -1.0, 10.0, 0.0},
    {"-0.5 truncates into raster column 0", 10, 0, -1, -1, 10.0, -0.5, 20.0},
    {"last raster row and column", 147, 219, -1, -1, 147.5, 219.5, 20.0},
    {"beyond the last raster row", 147, 10, -1, -1, 148.0, 10.0, 0.0},
    {"beyond the last raster column", 10, 219, -1, -1, 10.0, 220.0, 0.0},
};

class HeightAt : public RecordTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(HeightAt, FloorWallAndPathWall) {
    const HeightCase& c = GetParam();
    // A row of -1 means that nothing is placed, so it must be tested before it is used as an
    // index.
    if (c.wall_row >= 0) run_state.wall_raster[c.wall_row][c.wall_column] = 'W';
    if (c.mark_row >= 0) run_state.cell_grid[c.mark_row][c.mark_column] = 'S';
    EXPECT_EQ(height_at(c.x, c.y), c.expected) << c.what;
}
INSTANTIATE_TEST_SUITE_P(Cases, HeightAt, ::testing::ValuesIn(HEIGHT_CASES),
                         name_of_case<HeightCase>);

class SetUpView : public RecordTest {
protected:
    double extremes[5] = {};
    double light[3] = {LIGHT_DIRECTION[0], LIGHT_DIRECTION[1], LIGHT_DIRECTION[2]};
    // The view set-up of a run; its results go to the run's state.
    void run_driver_view() { run_phase(Phase::view_set_up); }
};

TEST_F(SetUpView, DriverViewOfAFlatFloor) {
    fill(dimensions.record_count);
    const std::uint64_t spins = spinner_advances;
    run_driver_view();
    // One spinner step for each of the 150 grid rows.
    EXPECT_EQ(spinner_advances - spins, 150u);

    const PointValues p = get_point(0);
    EXPECT_EQ(p.kind, KIND_FLOOR);
    // Grid row 0 lies at x = -1, one step outside the raster. With the view 30 degrees up, depth
    // is x * 0.866 and vertical is -x * 0.5 on the floor. The bits are compared so that the
    // rounding to float is fixed as well.
    EXPECT_EQ(float_bits(p.depth), float_bits(-0.8660253882408142f));
    EXPECT_EQ(p.horizontal, -1.0f);
    EXPECT_EQ(p.vertical, 0.5f);
    EXPECT_EQ(p.shade, 0);

    const RunState& s = run_state;
    EXPECT_EQ(s.horizontal_min, -1.0);
    EXPECT_EQ(s.horizontal_max, 220.0);
    // Row 149 lies at x = 148, and -148 * 0.5 is exactly -74.
    EXPECT_EQ(s.vertical_min, -74.0);  // the floor point of grid row 149
    EXPECT_EQ(s.vertical_max, 0.5);
    // The nearest floor point, grid row 149, as stored.
    EXPECT_EQ(s.depth_max, static_cast<double>(get_point(149 * 222).depth));

    const double* light = s.light_direction;
    EXPECT_NEAR(light[0], 0.4741047, 1e-7);
    EXPECT_NEAR(light[1], -0.3160698, 1e-7);
    EXPECT_NEAR(light[2], 0.8217814, 1e-7);
    EXPECT_NEAR(std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]), 1.0, 1e-15);

    // Records are in grid order, and with azimuth 0 the column coordinate passes unchanged.
    for (std::int32_t n = 0; n < dimensions.record_count; n += 37) {
        // The stride of 37 divides the 222 columns, so the sample meets columns 0, 37, 74, 111,
        // 148 and 185 in each row.
        const PointValues q = get_point(n);
        EXPECT_EQ(q.row, n / 222);
        EXPECT_EQ(q.column, n % 222);
        EXPECT_EQ(q.horizontal, static_cast<float>(n % 222 - 1));
    }
}

// The grid reaches one point beyond the raster on each side, where height_at finds floor. This
// closes the relief at height 0 even when the whole raster is wall.
TEST_F(SetUpView, BorderIsFloorWhateverTheRasterHolds) {
    for (int r = 0; r < dimensions.raster_rows; ++r)
        std::memset(run_state.wall_raster[r], 'W', dimensions.raster_columns);
    run_state.cell_grid[20][20] = 'S';
    fill(dimensions.record_count);
    run_driver_view();
    int kinds[3] = {0, 0, 0};
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) {
        const PointValues q = get_point(n);
        const bool border = q.row == 0 || q.row == 149 || q.column == 0 || q.column == 221;
        if (border) {
            EXPECT_EQ(q.kind, KIND_FLOOR) << q.row << "," << q.column;
        } else {
            // Grid point (i, j) lies over raster point (i - 1, j - 1).
            const int cr = (q.row - 1) / 4;
            const int cc = (q.column - 1) / 4;
            // The same reach as in height_at: row and column distances to the mark add up to at
            // most 4 cells.
            const bool near_mark = std::abs(cr - 20) + std::abs(cc - 20) <= 4;
            EXPECT_EQ(q.kind, near_mark ? KIND_PATH_WALL : KIND_WALL) << q.row << "," << q.column;
        }
        ++kinds[q.kind];
    }
    // Two whole rows of 222 and two columns of 148, their corners already counted, make 740. An
    // equal count also rules out floor inside the border.
    EXPECT_EQ(kinds[0], 2 * 222 + 2 * 148);
    EXPECT_GT(kinds[2], 0);
    // Walls stand 20 high: the top of the first raster row, as stored.
    EXPECT_EQ(run_state.vertical_max, static_cast<double>(get_point(1 * 222 + 1).vertical));
    // The first raster row is at x = 0, where a wall top is at 20 * cos(30 degrees) = 17.32. Each
    // row nearer the viewer is 0.5 lower, so no other wall rises above it.
    EXPECT_NEAR(run_state.vertical_max, 20.0 * std::sqrt(3.0) / 2.0, 1e-5);
}

// With both angles 0 the view turns nothing: depth is x, horizontal is y and vertical is the
// height, so the stored values can be compared exactly.
TEST_F(SetUpView, LevelViewOnASmallGridWithHalfSteps) {
    // Rows x = 0, 0.5, 1.0 by repeated steps of 0.5; columns y = -0.5, 0.5, 1.5, 2.5.
    run_state.wall_raster[0][0] = 'W';
    run_state.wall_raster[1][2] = 'W';
    run_state.wall_raster[0][1] = 'W';
    // Cell (4, 0) is 4 rows from cell (0, 0), the largest distance that still counts.
    run_state.cell_grid[4][0] = 'S';  // within reach of the wall points over cell (0, 0)
    fill(12);
    set_up_view(0.0, 1.0, -0.5, 2.5, 3, 4, 0.0, 0.0, &extremes[0], &extremes[1], &extremes[2],
                &extremes[3], &extremes[4], light);
    const double xs[3] = {0.0, 0.5, 1.0};
    const double ys[4] = {-0.5, 0.5, 1.5, 2.5};
    // -0.5 truncates to raster column 0, 0.5 to 0, 1.5 to 1, 2.5 to 2.
    const std::uint8_t kinds[3][4] = {{2, 2, 2, 0}, {2, 2, 2, 0}, {0, 0, 0, 2}};
    // Rows x = 0 and 0.5 both read raster row 0 and so have the same kinds; x = 1.0 reads row 1,
    // where the only wall is at column 2.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            const PointValues q = get_point(i * 4 + j);
            EXPECT_EQ(q.kind, kinds[i][j]) << i << "," << j;
            EXPECT_EQ(q.row, i);
            EXPECT_EQ(q.column, j);
            EXPECT_EQ(q.depth, static_cast<float>(xs[i]));
            EXPECT_EQ(q.horizontal, static_cast<float>(ys[j]));
            // Walls near the mark stand at +20 here, although height_at reports them as -20.
            EXPECT_EQ(q.vertical, kinds[i][j] == 0 ? 0.0f : 20.0f);
        }
    }
    // The extremes come in the order depth maximum, horizontal minimum and maximum, vertical
    // minimum and maximum.
    EXPECT_EQ(extremes[0], 1.0);
    EXPECT_EQ(extremes[1], -0.5);
    EXPECT_EQ(extremes[2], 2.5);
    EXPECT_EQ(extremes[3], 0.0);
    EXPECT_EQ(extremes[4], 20.0);
}

}  // namespace
