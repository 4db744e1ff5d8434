// The whole computation for the seed "hello", in process: maze, relief phases, both passes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/graphics/graphics.h"
#include "platform/displays/screen_file.h"
#include "render/render.h"
#include "tests/relief/record_fixture.h"

namespace {

// The hash is taken while `directory` is still in scope, since the file is meant to last no longer
// than this call.
std::string screen_digest() {
    TempDirectory directory;
    std::string reason;
    EXPECT_EQ(screen_file_write("screen.pbm", graphics_framebuffer(), &reason), ScreenFileResult::written) << reason;
    return sha256_of_file("screen.pbm");
}

using Pipeline = RecordTest;

// The phases run in the order of the computation, and each block checks what one phase left in the
// global state before the next phase uses it.
TEST_F(Pipeline, HelloFromSeedToScreen) {
    {
        ScriptedConsole console("hello\n");
        run_phase(Phase::maze);
    }
    // These stop the test on a mismatch, as the figures further down hold for this one maze.
    ASSERT_EQ(maze_attempts, 22);
    ASSERT_EQ(path_cells, 47);
    ASSERT_EQ(path_contacts, 63);

    // References, not copies: they show the values that later phases write.
    const Dimensions& d = dimensions;
    const RunState& s = run_state;
    ASSERT_TRUE(run_phase(Phase::fill));
    // Taken before the view set-up, so the 450 advances cover view set-up, shading and projection
    // together.
    std::uint64_t spins = spinner_advances;
    run_phase(Phase::view_set_up);
    // Compared exactly, so even a reordered floating-point sum can fail here.
    EXPECT_EQ(s.depth_max, 137.3057403564453);
    EXPECT_EQ(s.horizontal_min, -1.0);
    EXPECT_EQ(s.horizontal_max, 220.0);
    EXPECT_EQ(s.vertical_min, -74.0);
    EXPECT_EQ(s.vertical_max, 17.32050895690918);

    run_phase(Phase::shading);
    EXPECT_EQ(s.shade_min, 91);
    EXPECT_EQ(s.shade_max, 243);

    run_phase(Phase::projection);
    EXPECT_EQ(spinner_advances - spins, 450u);
    // The bytes of each record before the sort, when record n still describes grid point n = row *
    // grid_columns + column.
    std::vector<std::vector<std::uint8_t>> before(d.record_count);
    for (std::int32_t n = 0; n < d.record_count; ++n) {
        const PointValues p = get_point(n);
        // Inside the rectangle of the unprojected extremes, to float rounding.
        ASSERT_GE(p.horizontal, s.horizontal_min - 1e-4) << n;
        ASSERT_LE(p.horizontal, s.horizontal_max + 1e-4) << n;
        ASSERT_GE(p.vertical, s.vertical_min - 1e-4) << n;
        ASSERT_LE(p.vertical, s.vertical_max + 1e-4) << n;
        before[n] = record_bytes(n);
    }

    run_phase(Phase::depth_sort);
    std::set<std::pair<int, int>> entries;
    // Larger than the depths expected here, so the first record passes. Depths must then never
    // rise; equal neighbours are allowed.
    float previous = 1e30f;
    for (std::int32_t m = 0; m < d.record_count; ++m) {
        const std::vector<std::uint8_t> after = record_bytes(m);
        const PointValues p = get_point(m);
        ASSERT_LE(p.depth, previous) << m;
        previous = p.depth;
        // insert reports false for a pair already present, so no grid point may appear twice in
        // the draw list.
        ASSERT_TRUE(entries.insert({p.row, p.column}).second) << m;
        // The sort moves row, column and depth only. Kind, shade and the fields from the
        // horizontal on stay with grid point m, so one record holds data of two different points
        // afterwards.
        ASSERT_EQ(after[OFFSET_KIND], before[m][OFFSET_KIND]) << m;
        ASSERT_EQ(after[OFFSET_SHADE], before[m][OFFSET_SHADE]) << m;
        for (int k = OFFSET_HORIZONTAL; k < RECORD_SIZE; ++k) ASSERT_EQ(after[k], before[m][k]) << m;
        // Each key still belongs to its own grid point.
        const std::int32_t origin = p.row * d.grid_columns + p.column;
        ASSERT_EQ(std::vector<std::uint8_t>(before[origin].begin() + OFFSET_DEPTH,
                                            before[origin].begin() + OFFSET_HORIZONTAL),
                  std::vector<std::uint8_t>(after.begin() + OFFSET_DEPTH, after.begin() + OFFSET_HORIZONTAL))
            << m;
    }
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(d.record_count));

    run_state.invert_mode = 0;
    graphics_clear();
    std::uint64_t calls = pixels_drawn;
    run_phase(Phase::picture);
    EXPECT_EQ(pixels_drawn - calls, 183510u);
    EXPECT_EQ(screen_digest(), "78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1");

    // The solution is drawn over the picture without clearing, so the next digest covers both
    // passes while this count covers the second alone.
    calls = pixels_drawn;
    run_phase(Phase::solution);
    EXPECT_EQ(pixels_drawn - calls, 10695u);
    EXPECT_EQ(screen_digest(), "e0278450f1a42dadb7757e6198e7ee997112883de15bc72e1f522e95faeca929");

    run_state.invert_mode = 1;
    // The inverted picture starts from a screen filled with 1, which also wipes out the two
    // earlier passes.
    graphics_set_colour(1);
    graphics_fill_rect(0, 0, 639, 199);
    run_phase(Phase::picture);
    run_state.invert_mode = 0;
    EXPECT_EQ(screen_digest(), "2310ec57f3a69cb5e1b2a82a8324725b86b4c4dd3b8da277ce1867b4c59916ab");
}

}  // namespace
