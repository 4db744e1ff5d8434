/*
 * Pins down how put_dithered_pixel turns a shade into a 0 or a 1: below 250 the pixel's own
 * threshold decides, from 250 up the parity of x + y does, and invert_mode swaps the outcome. The
 * tests draw on the global screen and read the framebuffer back, so the fixture resets the invert
 * mode and clears the screen before each test.
 */
#include <gtest/gtest.h>

#include "platform/graphics/graphics.h"
#include "program/program.h"
#include "render/render.h"

namespace {

int pixel(int x, int y) { return graphics_framebuffer()[y * SCREEN_WIDTH + x]; }

// x and y must lie on the screen, because the read indexes the framebuffer directly.
int colour_for(std::int16_t x, std::int16_t y, std::int32_t shade) {
    put_dithered_pixel(x, y, shade);
    return pixel(x, y);
}

class Dither : public ::testing::Test {
protected:
    void SetUp() override {
        run_state.invert_mode = 0;
        graphics_clear();
    }
    void TearDown() override { run_state.invert_mode = 0; }
};

// The table fits 59 * (640 * y + x) mod 249: for (5, 3) that is 59 * 1925 mod 249 = 31.
TEST_F(Dither, Thresholds) {
    const struct {
        std::int16_t x, y;
        std::int32_t threshold;
    } cases[] = {{0, 0, 0},   {1, 0, 59},  {2, 0, 118}, {3, 0, 177},
                 {4, 0, 236}, {0, 1, 161}, {5, 3, 31},  {639, 199, 20}};
    for (const auto& c : cases) EXPECT_EQ(dither_threshold(c.x, c.y), c.threshold) << c.x << "," << c.y;
}

TEST_F(Dither, ShadeIsADensity) {
    EXPECT_EQ(colour_for(0, 0, 0), 0);
    for (std::int32_t s = 1; s <= 249; ++s) EXPECT_EQ(colour_for(0, 0, s), 1) << s;
    // A pixel lights when its threshold is below the shade. (1, 0) has threshold 59, so 60 is the
    // first shade to light it.
    for (std::int32_t s = 0; s <= 249; ++s) EXPECT_EQ(colour_for(1, 0, s), s >= 60 ? 1 : 0) << s;
    // Any 249 consecutive pixels, even across a row end, light exactly `shade` of them.
    for (std::int32_t s : {0, 1, 60, 124, 248, 249}) {
        int lit = 0;
        // i runs from 500 to 748 and moves from row 0 to row 1 at 640.
        for (int i = 500; i < 500 + 249; ++i) lit += colour_for(static_cast<std::int16_t>(i % 640), static_cast<std::int16_t>(i / 640), s);
        EXPECT_EQ(lit, s);
    }
}

TEST_F(Dither, CheckerboardAndNegativeShades) {
    for (std::int32_t s : {250, 251, 255, 100000}) {
        EXPECT_EQ(colour_for(0, 0, s), 0) << s;
        EXPECT_EQ(colour_for(1, 1, s), 0) << s;
        EXPECT_EQ(colour_for(1, 0, s), 1) << s;
        EXPECT_EQ(colour_for(0, 1, s), 1) << s;
    }
    for (int y = 0; y < SCREEN_HEIGHT; y += 7)
        for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(colour_for(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), -5), 0);
}

TEST_F(Dither, InvertReversesEveryColour) {
    run_state.invert_mode = 1;
    EXPECT_EQ(colour_for(0, 0, 0), 1);
    EXPECT_EQ(colour_for(0, 0, 1), 0);
    EXPECT_EQ(colour_for(1, 0, 59), 1);
    EXPECT_EQ(colour_for(1, 0, 60), 0);
    EXPECT_EQ(colour_for(0, 0, 250), 1);
    EXPECT_EQ(colour_for(1, 1, 250), 1);
    EXPECT_EQ(colour_for(1, 0, 250), 0);
    EXPECT_EQ(colour_for(0, 1, 250), 0);
    EXPECT_EQ(colour_for(300, 100, -1), 1);
}

TEST_F(Dither, EveryCallIsCounted) {
    // The counter is a running total, so the test compares differences.
    const std::uint64_t before = pixels_drawn;
    put_dithered_pixel(3, 3, 10);
    put_dithered_pixel(3, 3, 10);
    put_dithered_pixel(-1, 500, 10);  // off the screen: counted, ignored by the screen
    EXPECT_EQ(pixels_drawn - before, 3u);
}

}  // namespace
