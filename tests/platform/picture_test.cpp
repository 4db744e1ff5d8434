// The picture's geometry as tables: no display, no terminal, no desktop.
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Checks the arithmetic that turns the screen, one byte per pixel, into pictures of other sizes
// and forms. The first two tests need only sizes; the others start from this row-major buffer of
// zeros, indexed as y * SCREEN_WIDTH + x, draw a pattern whose result can be worked out by hand,
// and compare. The picture is 480 rows high against the screen's 200, so a screen row is repeated
// over two or three picture rows.
std::vector<std::uint8_t> blank_screen() { return std::vector<std::uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0); }
}  // namespace

TEST(Picture, WholeMultipleIsTheLargestThatFitsBothWays) {
    struct Row {
        int width, height, scale;
    };
    // The scale is the smaller of width / 640 and height / 480, rounded down: 3840 x 2160 gives 6
    // and 4, so 4. One pixel short either way costs a whole step, and 0 means that not even the
    // single size fits.
    for (Row r : {Row{640, 480, 1}, Row{1279, 960, 1}, Row{1280, 960, 2}, Row{1280, 959, 1}, Row{639, 4000, 0},
                  Row{4000, 479, 0}, Row{3840, 2160, 4}, Row{0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        EXPECT_EQ(picture_whole_multiple(r.width, r.height), r.scale);
    }
}

TEST(Picture, FitTakesAWholeMultipleOrTheTrueAspectInASmallRoom) {
    struct Row {
        int width, height, picture_width, picture_height;
    };
    // Below 640 x 480 the width is the lesser of the room's width and 4/3 of its height, and the
    // height is 3/4 of that, each rounded down: 640 x 200 gives 266, then 199. A 1 x 1 room thus
    // ends with a height of 0.
    for (Row r : {Row{800, 600, 640, 480}, Row{1920, 1080, 1280, 960}, Row{320, 480, 320, 240},
                  Row{640, 200, 266, 199}, Row{639, 479, 638, 478}, Row{1, 1, 1, 0}}) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        PictureSize p = picture_fit(r.width, r.height);
        EXPECT_EQ(p.width, r.picture_width);
        EXPECT_EQ(p.height, r.picture_height);
    }
}

TEST(Picture, EveryImagePixelIsOneScreenPixelAndTheBorderIsThePaper) {
    std::vector<std::uint8_t> fb = blank_screen();
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) fb[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 5 == 0);
    const int width = 700, height = 500, left = 30, top = 10, pw = 640, ph = 480;
    for (std::uint8_t paper : {0, 1}) {
        fb[0] = paper;  // the screen's corner, which the relief never reaches
        SCOPED_TRACE(paper != 0 ? "white paper" : "black paper");
        std::vector<std::uint8_t> lit = picture_lit(fb.data(), width, height, left, top, pw, ph);
        ASSERT_EQ(lit.size(), static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= left && x < left + pw && y >= top && y < top + ph;
                // The division must come before the multiplication by the width, so that it rounds
                // down to a whole row: picture row 200 gives 200 * 200 / 480 = 83, and then the
                // start of screen row 83.
                const int expected =
                    inside ? fb[(y - top) * SCREEN_HEIGHT / PICTURE_HEIGHT * SCREEN_WIDTH + (x - left)] : paper;
                ASSERT_EQ(lit[static_cast<std::size_t>(y) * width + x], expected) << x << ", " << y;
            }
        }
    }
}

TEST(Picture, PackedRowsAreThePngRows) {
    std::vector<std::uint8_t> fb = blank_screen();
    for (int x = 0; x < SCREEN_WIDTH; x += 3) fb[83 * SCREEN_WIDTH + x] = 1;
    std::uint8_t row[SCREEN_WIDTH / 8];
    // Picture rows 200 and 201 both show screen row 83; row 199 shows row 82.
    for (int y : {200, 201}) {
        picture_pack_row(fb.data(), y, row);
        // The leftmost pixel is the highest bit: pixels 0, 3 and 6 are lit here, and 9, 12 and 15
        // in the next byte.
        EXPECT_EQ(row[0], 0b10010010) << y;
        EXPECT_EQ(row[1], 0b01001001) << y;
    }
    picture_pack_row(fb.data(), 199, row);
    EXPECT_EQ(row[0], 0);
}

TEST(Picture, TheBoxIsWhatDiffersFromTheBackgroundWithAMargin) {
    std::vector<std::uint8_t> fb = blank_screen();
    PictureBox empty = picture_box(fb.data());
    // With nothing that differs from the background, the box is the whole screen and not an empty
    // one.
    EXPECT_EQ(empty.left, 0);
    EXPECT_EQ(empty.right, SCREEN_WIDTH - 1);
    EXPECT_EQ(empty.top, 0);
    EXPECT_EQ(empty.bottom, SCREEN_HEIGHT - 1);
    fb[50 * SCREEN_WIDTH + 100] = 1;
    fb[60 * SCREEN_WIDTH + 639] = 1;
    PictureBox box = picture_box(fb.data());
    // The margin is 2 pixels: 100 - 2 = 98, 50 - 2 = 48, 60 + 2 = 62. On the right, 639 + 2 is
    // held at the last column.
    EXPECT_EQ(box.left, 98);
    EXPECT_EQ(box.top, 48);
    EXPECT_EQ(box.right, SCREEN_WIDTH - 1);
    EXPECT_EQ(box.bottom, 62);
    // An inverted screen: the background is the lit colour.
    for (std::uint8_t& p : fb) p ^= 1;
    PictureBox inverted = picture_box(fb.data());
    EXPECT_EQ(inverted.left, 98);
    EXPECT_EQ(inverted.bottom, 62);
}

TEST(Picture, BlockSamplesAreTheDithersGreyAndTheCheckerboardsColour) {
    std::vector<std::uint8_t> fb = blank_screen();
    // Left half lit, right half a checkerboard.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            fb[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(x < 320 ? 1 : (x + y) & 1);
    const PictureBox box{};
    for (bool colours : {false, true}) {
        SCOPED_TRACE(colours ? "colours" : "two colours");
        std::vector<std::uint8_t> s = picture_block_samples(fb.data(), box, 64, 32, colours);
        ASSERT_EQ(s.size(), 64u * 32 * 4);
        // A sample is 4 bytes and spans 10 screen columns, so column 10 starts at x = 100 in the
        // lit half, and column 50 below at x = 500 in the checkerboard.
        const std::uint8_t* lit = &s[(16 * 64 + 10) * 4];
        EXPECT_EQ(lit[0], 255);
        EXPECT_EQ(lit[1], 255);
        const std::uint8_t* checker = &s[(16 * 64 + 50) * 4];
        if (colours) {
            EXPECT_EQ(checker[0], 255);
            EXPECT_EQ(checker[1], 176);
            EXPECT_EQ(checker[2], 0);
        } else {
            // Half of 255 is 127.5, so rounding either way passes.
            EXPECT_NEAR(checker[0], 127, 1);
            EXPECT_EQ(checker[0], checker[1]);
        }
    }
}
