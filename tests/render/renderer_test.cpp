/*
 * Checks the way from picture coordinates to pixels in three layers: the screen mapping, the
 * filling of a single quad, and render_relief, which walks the draw list and uses both. Results
 * are measured in two ways, by the running count of drawn pixels, which includes overpainting, and
 * by the pixels lit in the framebuffer. Comparing the two tells a quad drawn dark from one that
 * was not drawn. The render tests first lay out a small grid of records, then set shades, kinds
 * and the draw list, and only then render.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"
#include "relief/relief.h"
#include "render/render.h"
#include "tests/relief/record_fixture.h"

namespace {

int pixel(int x, int y) { return graphics_framebuffer()[y * SCREEN_WIDTH + x]; }

// Returns a copy, so it can be compared with the screen after further drawing.
std::vector<std::uint8_t> screen() {
    return std::vector<std::uint8_t>(graphics_framebuffer(), graphics_framebuffer() + SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Lit pixels in the rectangle, and all lit pixels of the screen.
int lit_in(int x0, int y0, int x1, int y1) {
    // Pixels hold 0 or 1, so their sum is the count. Both corners are inside the rectangle.
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixel(x, y);
    return n;
}
int lit_total() { return lit_in(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1); }

TEST(ScreenMapping, ScaleOffsetsAndCorners) {
    struct Corner {
        double h, v;
        int x, y;
    };
    struct Case {
        const char* what;
        double h_min, h_max, v_min, v_max, aspect;
        double scale, x_offset, y_offset;
        std::vector<Corner> corners;
    };
    // The scale is the smaller of 639 / (width * aspect) and 199 / height, and the offsets centre
    // the rest. In the first case 639 / 240 = 2.6625 beats 199 / 50 = 3.98; the picture is then
    // 133.125 rows high and leaves a margin of 32.9375 above and below. Corner (50, 25) lands on
    // 319.5, 99.5 and is cut to 319, 99. With no extent the scale is 1.
    const Case cases[] = {
        {"width limited", 0.0, 100.0, 0.0, 50.0, 2.4, 2.6625, 0.0, -32.9375,
         {{0.0, 0.0, 0, 166}, {50.0, 25.0, 319, 99}}},
        {"height limited", 0.0, 100.0, 0.0, 199.0, 2.4, 1.0, 199.5, 0.0,
         {{0.0, 0.0, 199, 199}, {100.0, 199.0, 439, 0}}},
        {"no extent lands in the middle", 5.0, 5.0, 3.0, 3.0, 2.4, 1.0, 319.5, -99.5,
         {{5.0, 3.0, 319, 99}}},
        // 639 x 199 units at aspect 1: width and height limit alike.
        {"a picture of the screen's shape fills it", 10.0, 649.0, -199.0, 0.0, 1.0, 1.0, 0.0, 0.0,
         {{10.0, -199.0, 0, 199}, {649.0, 0.0, 639, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenMapping m = map_screen(c.h_min, c.h_max, c.v_min, c.v_max, c.aspect);
        EXPECT_EQ(m.screen_scale, c.scale);
        EXPECT_EQ(m.screen_x_offset, c.x_offset);
        EXPECT_EQ(m.screen_y_offset, c.y_offset);
        for (const Corner& k : c.corners) {
            const Pixel p = map_corner(m, k.h, k.v);
            EXPECT_EQ(p.x, k.x) << k.h << ", " << k.v;
            EXPECT_EQ(p.y, k.y) << k.h << ", " << k.v;
        }
    }
}

class FillQuad : public ::testing::Test {
protected:
    void SetUp() override {
        run_state.invert_mode = 0;
        graphics_clear();
        // Taken last, so drawn() counts only what the test itself draws.
        start = pixels_drawn;
    }
    std::uint64_t drawn() const { return pixels_drawn - start; }
    std::uint64_t start = 0;
};

TEST_F(FillQuad, TopRowStaysUndrawn) {
    // The first list holds the x values of the corners and the second the y values. Rows 11 and 12
    // of 11 columns give 22 pixels; row 10, the top one, is left out.
    fill_quad({100, 100, 110, 110}, {10, 12, 12, 10}, SHADE_FULL);
    EXPECT_EQ(drawn(), 22u);
    EXPECT_EQ(lit_in(100, 11, 110, 12), 22);
    EXPECT_EQ(lit_total(), 22);
}

TEST_F(FillQuad, SpanRunsLeftToRightWhicheverCrossingComesFirst) {
    // The same rectangle with its right edge listed first, so the crossings arrive as 110, 100.
    fill_quad({110, 110, 100, 100}, {10, 12, 12, 10}, SHADE_FULL);
    EXPECT_EQ(drawn(), 22u);
    EXPECT_EQ(lit_in(100, 11, 110, 12), 22);
}

TEST_F(FillQuad, FlatQuadDrawsNothing) {
    // With all corners on row 50 the top row is the only row, and that one is not drawn.
    fill_quad({100, 120, 130, 90}, {50, 50, 50, 50}, SHADE_FULL);
    EXPECT_EQ(drawn(), 0u);
}

TEST_F(FillQuad, CrossingsInOneColumnDrawOnePixel) {
    fill_quad({5, 5, 5, 5}, {0, 4, 4, 0}, SHADE_FULL);
    EXPECT_EQ(drawn(), 4u);
    EXPECT_EQ(lit_in(5, 1, 5, 4), 4);
    EXPECT_EQ(lit_total(), 4);
}

TEST_F(FillQuad, CrossingsPairInEdgeOrder) {
    // An arrowhead: on row 5 the edges cross at 2, 17, 15 and 5, in edge order. Pairing
    // them as they come fills 2 .. 17; sorting them would leave 6 .. 14 empty.
    fill_quad({0, 10, 20, 10}, {0, 20, 0, 10}, SHADE_FULL);
    // Both counts being 16 means that nothing outside 2 .. 17 is lit. The second pair, 15 and 5,
    // falls inside the first span.
    EXPECT_EQ(lit_in(0, 5, 30, 5), 16);
    EXPECT_EQ(lit_in(2, 5, 17, 5), 16);
    EXPECT_EQ(lit_in(0, 0, 30, 0), 0);
}

// A 2 x 3 grid of two quads: (0, 0) covers columns 199 .. 211 and (0, 1) columns 211 .. 223,
// both rows 100 .. 109 (the height-limited mapping puts picture (h, v) at (2.4 h + 199.5, 199 - v)).
class RenderRelief : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        run_state.invert_mode = 0;
        graphics_clear();
        // The records must exist before put_point writes to them.
        fill(6);
        const float hs[3] = {0.0f, 5.0f, 10.0f};
        // These map to rows 99 and 109. As the top row of a quad stays undrawn, the quads cover
        // rows 100 .. 109, and 13 columns by 10 rows make the 130 pixels counted below.
        const float vs[2] = {100.0f, 90.0f};
        for (std::int32_t n = 0; n < 6; ++n) {
            PointValues p;
            p.kind = KIND_PATH_WALL;
            // Nothing draws until a test gives a quad a shade. All points start on the path, so
            // the solution pass depends on the same step.
            p.shade = SHADE_HIDDEN;
            p.row = static_cast<std::int16_t>(n / 3);
            p.column = static_cast<std::int16_t>(n % 3);
            p.horizontal = hs[n % 3];
            p.vertical = vs[n / 3];
            put_point(n, p);
        }
    }
    void set_shade(std::int32_t n, std::uint8_t s) { write_shade(record_at(n), s); }
    void set_kind(std::int32_t n, std::uint8_t k) { write_kind(record_at(n), k); }
    // Overwrites row and column of the first records only. Their kind, shade and position still
    // belong to grid point m, as after the depth sort, and records beyond the list keep the grid
    // point given in SetUp.
    void set_draw_list(const std::vector<std::pair<int, int>>& entries) {
        for (std::size_t m = 0; m < entries.size(); ++m) {
            std::uint8_t* r = record_at(static_cast<std::int32_t>(m));
            write_row(r, static_cast<std::int16_t>(entries[m].first));
            write_column(r, static_cast<std::int16_t>(entries[m].second));
        }
    }
    std::uint64_t render(std::int16_t solution, std::int32_t low = 0, std::int32_t high = 249) {
        const std::uint64_t before = pixels_drawn;
        // The ranges 0 .. 100 and 0 .. 199 select the height-limited mapping with scale 1,
        // whatever the six points span.
        render_relief(2, 3, 6, 0.0, 100.0, 0.0, 199.0, solution, PIXEL_ASPECT, low, high);
        return pixels_drawn - before;
    }
    // Every pixel of the rectangle as the dither gives it for SHADE.
    void expect_shade(int x0, int x1, std::int32_t shade) {
        for (int y = 100; y <= 109; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Restates the dither rule instead of drawing for comparison: below the checkered
                // shade a pixel lights when its threshold is less than the shade, otherwise when x
                // + y is odd.
                const int want = shade < SHADE_CHECKERED ? (dither_threshold(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) < shade)
                                                         : (x + y) % 2;
                // A failure here leaves this helper only; the calling test goes on.
                ASSERT_EQ(pixel(x, y), want) << x << "," << y << " shade " << shade;
            }
    }
};

TEST_F(RenderRelief, LaterEntriesPaintTheSharedEdge) {
    set_shade(0, SHADE_FULL);
    set_shade(1, 0);
    // Both quads cover column 211. The dark (0, 1) comes second and clears it, leaving 12 columns
    // by 10 rows lit; in the reversed list below (0, 0) comes second and keeps all 130.
    set_draw_list({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(render(0), 260u);
    EXPECT_EQ(lit_in(199, 100, 210, 109), 120);
    EXPECT_EQ(lit_in(211, 100, 211, 109), 0);
    EXPECT_EQ(lit_total(), 120);

    graphics_clear();
    set_draw_list({{0, 1}, {0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(render(0), 260u);
    EXPECT_EQ(lit_in(199, 100, 211, 109), 130);
    EXPECT_EQ(lit_total(), 130);
}

TEST_F(RenderRelief, EntriesOfTheLastRowAndColumnDrawNothing) {
    set_shade(0, SHADE_FULL);
    set_shade(1, SHADE_FULL);
    // A quad reaches to the next row and column, so in this grid only (0, 0) and (0, 1) start one,
    // and neither is listed.
    set_draw_list({{1, 0}, {1, 1}, {1, 2}, {0, 2}, {1, 2}, {0, 2}});
    EXPECT_EQ(render(0), 0u);
    EXPECT_EQ(render(1), 0u);
    EXPECT_EQ(lit_total(), 0);
}

TEST_F(RenderRelief, ShadesAreStretchedOverTheFullRange) {
    const struct {
        std::uint8_t shade;
        std::int32_t stretched;
    } cases[] = {{120, 124}, {20, 0}, {220, 249}};
    for (const auto& c : cases) {
        // For shade 120 that is (120 - 20) * 249 / 200 = 124.5, cut to 124.
        EXPECT_EQ(stretch_shade(c.shade, 20, 220), c.stretched);
        graphics_clear();
        set_shade(0, c.shade);
        set_draw_list({{0, 0}});
        EXPECT_EQ(render(0, 20, 220), 130u);
        expect_shade(199, 211, c.stretched);
    }
}

TEST_F(RenderRelief, OneShadeRangeDrawsDark) {
    // Equal limits leave a range of zero to divide by; the result is then 0.
    EXPECT_EQ(stretch_shade(100, 100, 100), 0);
    // Inverted, a dark pixel reads 1 and stands out from the cleared screen.
    run_state.invert_mode = 1;
    set_shade(0, 100);
    set_draw_list({{0, 0}});
    EXPECT_EQ(render(0, 100, 100), 130u);
    EXPECT_EQ(lit_in(199, 100, 211, 109), 130);  // dark, inverted
    run_state.invert_mode = 0;
}

TEST_F(RenderRelief, CheckeredShadeIsNotStretched) {
    // Stretched over 0 .. 500, 250 would become 124.
    set_shade(0, SHADE_CHECKERED);
    set_draw_list({{0, 0}});
    EXPECT_EQ(render(0, 0, 500), 130u);
    expect_shade(199, 211, SHADE_CHECKERED);
}

TEST_F(RenderRelief, HiddenQuadsDrawInNeitherPass) {
    set_draw_list({{0, 0}, {0, 1}});
    EXPECT_EQ(render(0), 0u);
    EXPECT_EQ(render(1), 0u);
    EXPECT_EQ(lit_total(), 0);
}

TEST_F(RenderRelief, SolutionPassDrawsOnlyQuadsWhollyOnThePath) {
    set_shade(0, 0);
    set_shade(1, 0);
    set_kind(2, KIND_WALL);  // (0, 2): quad (0, 1) has three corners on the path
    set_draw_list({{0, 0}, {0, 1}});
    // The first pass draws both quads dark. The second draws (0, 0) alone, checkered whatever its
    // own shade is.
    EXPECT_EQ(render(0), 260u);
    EXPECT_EQ(lit_total(), 0);
    EXPECT_EQ(render(1), 130u);
    expect_shade(199, 211, SHADE_CHECKERED);
    EXPECT_EQ(lit_in(212, 100, 223, 109), 0);
}

TEST_F(RenderRelief, SolutionPassWithoutPathLeavesTheScreen) {
    for (std::int32_t n = 0; n < 6; ++n) set_kind(n, KIND_WALL);
    set_shade(0, 200);
    set_shade(1, 60);
    set_draw_list({{0, 0}, {0, 1}});
    render(0);
    const std::vector<std::uint8_t> picture = screen();
    // Makes sure that the comparison below is not between two blank screens.
    EXPECT_GT(lit_total(), 0);
    EXPECT_EQ(render(1), 0u);
    EXPECT_EQ(screen(), picture);
}

}  // namespace
