// The whole computation for the seed "hello", in process: maze, relief phases, both passes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "maze/maze.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "relief/relief.h"
#include "render/render.h"
#include "tests/relief/record_fixture.h"

namespace {

std::string screen_digest() {
    TempDirectory directory;
    std::string reason;
    EXPECT_TRUE(screen_file_write("screen.pbm", graphics_framebuffer(), &reason)) << reason;
    return sha256_of_file("screen.pbm");
}

class Pipeline : public RecordTest {
protected:
    double d_max = 0, h_min = 0, h_max = 0, v_min = 0, v_max = 0;
    std::int32_t s_min = -1, s_max = -1;

    void render(std::int16_t solution) {
        render_relief(grid_rows, grid_columns, record_count, h_min, h_max, v_min, v_max, solution,
                      2.4, s_min, s_max);
    }
};

TEST_F(Pipeline, HelloFromSeedToScreen) {
    {
        ScriptedConsole console("hello\n");
        generate_maze(seed_digits, cell_grid, wall_raster, last_cell_column, last_cell_row,
                      path_stack, last_raster_column, last_raster_row, cell_count, hex_columns,
                      hex_rows);
    }
    ASSERT_EQ(maze_attempts, 22);
    ASSERT_EQ(path_cells, 47);
    ASSERT_EQ(path_contacts, 63);

    fill(record_count);
    double light[3] = {1.5, -1.0, 2.6};
    std::uint64_t spins = spinner_advances;
    set_up_view(-1.0, 148.0, -1.0, 220.0, grid_rows, grid_columns, 0.0, 30.0, &d_max, &h_min,
                &h_max, &v_min, &v_max, light);
    EXPECT_EQ(d_max, 137.3057403564453);
    EXPECT_EQ(h_min, -1.0);
    EXPECT_EQ(h_max, 220.0);
    EXPECT_EQ(v_min, -74.0);
    EXPECT_EQ(v_max, 17.32050895690918);

    shade_surface(grid_rows, grid_columns, light, record_count, &s_min, &s_max);
    EXPECT_EQ(s_min, 91);
    EXPECT_EQ(s_max, 243);

    project_relief(grid_rows, grid_columns, d_max, h_min, h_max, v_min, v_max);
    EXPECT_EQ(spinner_advances - spins, 450u);
    std::vector<std::vector<std::uint8_t>> before(record_count);
    for (std::int32_t n = 0; n < record_count; ++n) {
        const PointValues p = get_point(n);
        // Inside the rectangle of the unprojected extremes, to float rounding.
        ASSERT_GE(p.horizontal, h_min - 1e-4) << n;
        ASSERT_LE(p.horizontal, h_max + 1e-4) << n;
        ASSERT_GE(p.vertical, v_min - 1e-4) << n;
        ASSERT_LE(p.vertical, v_max + 1e-4) << n;
        before[n] = record_bytes(n);
    }

    sort_draw_list(record_count);
    std::set<std::pair<int, int>> entries;
    float previous = 1e30f;
    for (std::int32_t m = 0; m < record_count; ++m) {
        const std::vector<std::uint8_t> after = record_bytes(m);
        const PointValues p = get_point(m);
        ASSERT_LE(p.depth, previous) << m;
        previous = p.depth;
        ASSERT_TRUE(entries.insert({p.row, p.column}).second) << m;
        ASSERT_EQ(after[OFFSET_KIND], before[m][OFFSET_KIND]) << m;
        ASSERT_EQ(after[OFFSET_SHADE], before[m][OFFSET_SHADE]) << m;
        for (int k = OFFSET_HORIZONTAL; k < RECORD_SIZE; ++k) ASSERT_EQ(after[k], before[m][k]) << m;
        // Each key still belongs to its own grid point.
        const std::int32_t origin = p.row * grid_columns + p.column;
        ASSERT_EQ(std::vector<std::uint8_t>(before[origin].begin() + OFFSET_DEPTH,
                                            before[origin].begin() + OFFSET_HORIZONTAL),
                  std::vector<std::uint8_t>(after.begin() + OFFSET_DEPTH, after.begin() + OFFSET_HORIZONTAL))
            << m;
    }
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(record_count));

    invert_mode = 0;
    graphics_clear();
    std::uint64_t calls = pixels_drawn;
    render(0);
    EXPECT_EQ(pixels_drawn - calls, 183510u);
    EXPECT_EQ(screen_digest(), "78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1");

    calls = pixels_drawn;
    render(1);
    EXPECT_EQ(pixels_drawn - calls, 10695u);
    EXPECT_EQ(screen_digest(), "e0278450f1a42dadb7757e6198e7ee997112883de15bc72e1f522e95faeca929");

    invert_mode = 1;
    graphics_set_colour(1);
    graphics_fill_rect(0, 0, 639, 199);
    render(0);
    invert_mode = 0;
    EXPECT_EQ(screen_digest(), "2310ec57f3a69cb5e1b2a82a8324725b86b4c4dd3b8da277ce1867b4c59916ab");
}

}  // namespace
