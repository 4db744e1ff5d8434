// The terminal picture's geometry: which figures are believed together, and the image that fits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/picture/picture.h"
#include "platform/picture/terminal_geometry.h"

TEST(TerminalGeometry, FiguresAreBelievedOnlyTogether) {
    struct Case {
        const char* name;
        TerminalFigures figures;
        int columns, rows, cell_width, cell_height;
    };
    const Case cases[] = {
        {"nothing told", {}, 80, 24, 0, 0},
        {"the window's pixels", {100, 30, 800, 480, 0, 0}, 100, 30, 8, 16},
        {"the cell answer", {100, 30, 0, 0, 9, 18}, 100, 30, 9, 18},
        {"the window's pixels win", {100, 30, 800, 480, 9, 18}, 100, 30, 8, 16},
        {"cells of 256 x 512 making a window of 51200 x 30720", {200, 60, 0, 0, 256, 512}, 200, 60, 0, 0},
        {"65280 x 65024 pixels in 255 x 127 cells", {255, 127, 65280, 65024, 0, 0}, 255, 127, 0, 0},
        {"the same, and a cell answer that makes sense", {255, 127, 65280, 65024, 8, 16}, 255, 127, 8, 16},
        {"a window's pixels making cells under 2 pixels", {80, 24, 100, 24, 8, 16}, 80, 24, 8, 16},
        {"the largest window believed", {2000, 1000, 16000, 16000, 0, 0}, 2000, 1000, 8, 16},
        {"one pixel more a side", {2000, 1000, 0, 0, 9, 17}, 2000, 1000, 0, 0},
        {"cells out of bounds: 80 x 24 and the answer against it", {65535, 65535, 65535, 65535, 8, 16}, 80, 24, 8, 16},
        {"no cells told, a cell answer too large for 80 x 24", {0, 0, 0, 0, 256, 512}, 80, 24, 0, 0},
        {"negative figures", {-1, -1, -800, -480, -8, -16}, 80, 24, 0, 0},
        {"the largest integers", {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 80, 24, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCells cells = believed_cells(c.figures);
        EXPECT_EQ(cells.columns, c.columns);
        EXPECT_EQ(cells.rows, c.rows);
        EXPECT_EQ(cells.cell_width, c.cell_width);
        EXPECT_EQ(cells.cell_height, c.cell_height);
    }
}

TEST(TerminalGeometry, TheImageIsTheLargestWholeMultipleUpToTwiceTheSize) {
    struct Case {
        const char* name;
        TerminalCells cells;
        bool sixels;
        int graphic_width, graphic_height;
        bool fits;
        int picture_width, picture_height, image_width, image_height, columns, rows;
    };
    const Case cases[] = {
        {"kitty, scale 1", {100, 40, 8, 16}, false, 0, 0, true, 640, 480, 640, 480, 80, 30},
        {"kitty, room for 3, drawn at 2", {200, 100, 10, 20}, false, 0, 0, true, 1280, 960, 1280, 960, 128, 48},
        {"kitty in 16000 x 16000 pixels", {2000, 1000, 8, 16}, false, 0, 0, true, 1280, 960, 1280, 960, 160, 60},
        {"kitty, reduced", {20, 6, 8, 16}, false, 0, 0, true, 106, 79, 112, 80, 14, 5},
        {"sixels in xterm's 1000 x 1000", {215, 76, 6, 13}, true, 1000, 1000, true, 640, 480, 642, 480, 107, 37},
        {"sixels in 2000 x 2000", {215, 76, 6, 13}, true, 2000, 2000, true, 1280, 960, 1284, 960, 214, 74},
        {"sixels in 16384 x 16384 and 16000 x 16000 pixels", {2000, 1000, 8, 16}, true, 16384, 16384, true, 1280, 960,
         1280, 960, 160, 60},
        {"a sixel limit smaller than a cell", {80, 24, 10, 20}, true, 6, 6, false, 0, 0, 0, 0, 0, 0},
        {"a sixel limit of one cell", {80, 24, 10, 20}, true, 20, 20, false, 0, 0, 0, 0, 0, 0},
        {"a sixel limit of a few cells", {80, 24, 10, 20}, true, 60, 60, true, 53, 36, 60, 36, 6, 2},
        {"one row", {80, 1, 8, 16}, false, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"no cell size", {80, 24, 0, 0}, false, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"cells that make no sense", {200, 60, 256, 512}, false, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"the largest integers", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, true, INT_MAX, INT_MAX, false, 0, 0, 0, 0, 0, 0},
        {"a negative sixel limit", {100, 40, 8, 16}, true, -1000, -1000, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFit fit = terminal_fit_image(c.cells, c.sixels, c.graphic_width, c.graphic_height);
        EXPECT_EQ(fit.fits, c.fits);
        EXPECT_EQ(fit.picture_width, c.picture_width);
        EXPECT_EQ(fit.picture_height, c.picture_height);
        EXPECT_EQ(fit.image_width, c.image_width);
        EXPECT_EQ(fit.image_height, c.image_height);
        EXPECT_EQ(fit.columns, c.columns);
        EXPECT_EQ(fit.rows, c.rows);
    }
}

TEST(TerminalGeometry, EveryImageStaysInsideItsBounds) {
    // Windows and cells from the smallest to the largest believed, sixel limits from none to the largest.
    const int sides[] = {1, 2, 3, 7, 24, 61, 200, 999, 2000};
    const int cell_sides[] = {0, 1, 2, 5, 13, 64, 256, 512};
    const int limits[] = {0, 5, 6, 100, 1000, 4097, 16384};
    int fitted = 0;
    for (int columns : sides)
        for (int rows : sides)
            for (int cw : cell_sides)
                for (int ch : cell_sides)
                    for (int limit : limits)
                        for (bool sixels : {false, true}) {
                            const TerminalCells cells = believed_cells({columns, rows, 0, 0, cw, ch});
                            const ImageFit fit = terminal_fit_image(cells, sixels, limit, limit);
                            if (!fit.fits) continue;
                            ++fitted;
                            SCOPED_TRACE(testing::Message() << columns << " x " << rows << " cells of " << cw << " x "
                                                            << ch << ", limit " << limit << (sixels ? ", sixels" : ""));
                            ASSERT_GE(fit.picture_width, 1);
                            ASSERT_GE(fit.picture_height, 1);
                            ASSERT_LE(fit.picture_width, 1280);
                            ASSERT_LE(fit.picture_height, 960);
                            ASSERT_GE(fit.image_width, fit.picture_width);
                            ASSERT_GE(fit.image_height, fit.picture_height);
                            ASSERT_EQ(fit.image_width, fit.columns * cells.cell_width);
                            ASSERT_LE(fit.image_height, fit.rows * cells.cell_height);
                            ASSERT_LE(fit.rows, cells.rows - 1) << "the image reaches the last row";
                            ASSERT_LE(fit.columns, cells.columns);
                            if (sixels) {
                                ASSERT_EQ(fit.image_height % SIXEL_BAND_ROWS, 0);
                                ASSERT_LE(fit.image_width, limit);
                                ASSERT_LE(fit.image_height, limit);
                            }
                        }
    EXPECT_GT(fitted, 1000) << "the sweep fitted too few images to say anything";
}

TEST(TerminalGeometry, BlocksKeepTheBoxsAspectInsideTheWindow) {
    const PictureBox whole{};
    // The whole screen at cells half as wide as tall: 640 / (200 * 2.4) * 2 = 2.67 cells across per row.
    BlockFit cells = terminal_fit_blocks(whole, 80, 24, 0.5);
    EXPECT_EQ(cells.columns, 64);
    EXPECT_EQ(cells.rows, 24);
    cells = terminal_fit_blocks(whole, 40, 100, 0.5);
    EXPECT_EQ(cells.columns, 40);
    EXPECT_EQ(cells.rows, 15);
    EXPECT_EQ(terminal_fit_blocks(whole, 0, 24, 0.5).rows, 0);
}
