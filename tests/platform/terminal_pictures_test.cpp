// The terminal pictures' own encodings: two-colour sixels whole and as a change, the rows a
// change touches, and block pictures read back into cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/displays/block_cells.h"
#include "platform/picture/sixel.h"
#include "platform/picture/terminal_geometry.h"

namespace {
// Plays a sixel image onto SCREEN (WIDTH pixels a row, a byte a pixel) from row TOP, as a
// terminal does with P2 = 1: pixels no band writes stay; colour register 0 gives PAPER, 1 the ink.
void play_sixel(const std::string& text, std::vector<std::uint8_t>* screen, int width, int top, std::uint8_t paper) {
    std::size_t i = text.find('q') + 1;
    const std::size_t end = text.find("\x1b\\");
    int colour = 0, x = 0, band = 0;
    auto number = [&] {
        int n = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
        return n;
    };
    while (i < end) {
        const char c = text[i];
        if (c == '"' || c == '#') {
            ++i;
            const int first = number();
            if (c == '#') colour = first;
            // The raster's other three numbers, or a colour's definition rather than a choice.
            for (int k = 0; k < (c == '"' ? 3 : 4) && i < end && text[i] == ';'; ++k) {
                ++i;
                number();
            }
            continue;
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            ++band;
        } else {
            int repeat = 1;
            if (c == '!') {
                ++i;
                repeat = number();
            }
            const int bits = text[i] - '?';
            for (int r = 0; r < repeat; ++r, ++x)
                for (int k = 0; k < 6; ++k)
                    if ((bits >> k & 1) != 0)
                        (*screen)[static_cast<std::size_t>(top + band * 6 + k) * width + x] =
                            colour == 0 ? paper : static_cast<std::uint8_t>(paper ^ 1);
        }
        ++i;
    }
}

std::vector<std::uint8_t> random_image(int width, int height, std::mt19937* random, int lit_in) {
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(width) * height);
    for (std::uint8_t& p : lit) p = (*random)() % lit_in == 0 ? 1 : 0;
    return lit;
}
}  // namespace

TEST(TerminalPictures, ASixelImageIsItsPixelsAndAChangeTurnsOneIntoTheOther) {
    std::mt19937 random(7);
    const int width = 53, height = 48;
    for (std::uint8_t paper : {0, 1}) {
        SCOPED_TRACE(paper != 0 ? "white paper" : "black paper");
        for (int lit_in : {1, 2, 9, 1000}) {
            const std::vector<std::uint8_t> before = random_image(width, height, &random, lit_in);
            std::vector<std::uint8_t> screen(before.size(), 7);  // nothing the image may leave
            play_sixel(sixel_image(before, width, {0, height}, paper), &screen, width, 0, paper);
            ASSERT_EQ(screen, before) << "one lit pixel in " << lit_in;
            // A change in rows 13 to 29: the part starts on a step of 12 and is whole bands.
            std::vector<std::uint8_t> after = before;
            for (int y = 13; y <= 29; ++y)
                for (int x = 0; x < width; x += 1 + y % 5) after[static_cast<std::size_t>(y) * width + x] ^= 1;
            const SixelPart part = sixel_changed_rows(before, after, width, height, 12);
            EXPECT_EQ(part.first_row, 12);
            EXPECT_EQ(part.rows, 18);
            const std::string change = sixel_change(before, after, width, part, paper);
            play_sixel(change, &screen, width, part.first_row, paper);
            ASSERT_EQ(screen, after);
            EXPECT_LT(change.size(), sixel_image(after, width, {0, height}, paper).size());
        }
    }
}

TEST(TerminalPictures, TheChangedRowsStartWhereTheCursorCanBeAndStayInsideTheImage) {
    struct Case {
        const char* name;
        std::vector<int> rows;  // the rows that change
        int step;
        int first_row, count;
    };
    const int width = 4, height = 60;
    const Case cases[] = {
        {"nothing", {}, 13, 0, 0},
        {"one row", {20}, 13, 13, 12},
        {"the first row", {0}, 13, 0, 6},
        {"rows in two cells", {25, 27}, 13, 13, 18},
        // From 52, two bands would pass the end: the second is cut where the image ends.
        {"the last row", {59}, 13, 52, 8},
        {"every row", {0, 59}, 16, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> before(static_cast<std::size_t>(width) * height, 0), after = before;
        for (int y : c.rows) after[static_cast<std::size_t>(y) * width + 1] = 1;
        const SixelPart part = sixel_changed_rows(before, after, width, height, c.step);
        EXPECT_EQ(part.first_row, c.first_row);
        EXPECT_EQ(part.rows, c.count);
        EXPECT_TRUE(part.rows % SIXEL_BAND_ROWS == 0 || part.first_row + part.rows == height);
        EXPECT_LE(part.first_row + part.rows, height);
    }
}

TEST(TerminalPictures, BlocksAreReadIntoCellsAndAChangeRedrawsOnlyTheCellsThatDiffer) {
    // Colours carried on across cells and rows, REP repeating a cell, a reset.
    const BlockRows before = block_cells_read("\x1b[38;5;1;48;2;1;2;3mA\x1b[2bB\n\x1b[7mC\x1b[0mD\n");
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].size(), 4u);
    EXPECT_EQ(before[0][2].glyph, "A");
    EXPECT_EQ(before[0][2].foreground, "38;5;1");
    EXPECT_EQ(before[0][3].background, "48;2;1;2;3");
    EXPECT_TRUE(before[1][0].inverse);
    EXPECT_EQ(before[1][0].foreground, "38;5;1");
    EXPECT_FALSE(before[1][1].inverse);
    EXPECT_EQ(before[1][1].foreground, "");
    EXPECT_EQ(block_cells_change(before, before, 5, 10), "");
    // The third cell of the first row in another colour, the second of the next another glyph.
    const BlockRows after = block_cells_read("\x1b[38;5;1;48;2;1;2;3mAA\x1b[38;5;2mA\x1b[38;5;1mB\n\x1b[7mC\x1b[0mE\n");
    EXPECT_EQ(block_cells_change(before, after, 5, 10),
              "\x1b[6;13H\x1b[0;38;5;2;48;2;1;2;3mA\x1b[7;12H\x1b[39;49mE\x1b[0m");
    // Along one row: two unchanged cells between changes written again (shorter than a move),
    // eleven moved over forward; never a move to the place.
    EXPECT_EQ(block_cells_change(block_cells_read("ABCDEFGHIJKLMNOP"), block_cells_read("aBCdEFGHIJKLMNOp"), 0, 0),
              "\x1b[1;1H\x1b[0maBCd\x1b[11Cp\x1b[0m");
    // A space shows no foreground, a full block no background (in inverse the other way round):
    // changing those is no change.
    EXPECT_EQ(block_cells_change(block_cells_read("\x1b[38;5;1;48;5;3m \x1b[7m\u2588"),
                                 block_cells_read("\x1b[38;5;2;48;5;3m \x1b[7;38;5;4m\u2588"), 0, 0),
              "");
    EXPECT_NE(block_cells_change(block_cells_read("\x1b[38;5;1;48;5;3m "), block_cells_read("\x1b[38;5;1;48;5;4m "), 0, 0),
              "");
}
