// Two-colour sixel images, written here rather than by libchafa: a run-length sixel of the two
// colours is near the smallest this form allows, and a part of the picture (the bands a change
// touches) can be drawn on its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The rows FIRST_ROW up to FIRST_ROW + ROWS of LIT (WIDTH pixels a row, a byte a pixel, 1 lit),
// black and white, as one sixel image whose top left is where the cursor stands. PAPER is the
// colour (0 or 1) of the picture's ground. Both colours are written: mlterm does not fill an
// image's raster with colour register 0 as xterm does (it leaves pixels no band writes, and
// fills others with its own background), so the ink alone would not be the picture there.
struct SixelPart {
    int first_row = 0, rows = 0;
};
std::string sixel_image(const std::vector<std::uint8_t>& lit, int width, SixelPart part, std::uint8_t paper);

// The pixels of PART that differ between BEFORE and AFTER, each in its colour in AFTER; every
// other pixel is left as the terminal shows it.
std::string sixel_change(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, int width,
                         SixelPart part, std::uint8_t paper);

// The rows to draw again when BEFORE becomes AFTER (images of WIDTH x HEIGHT): every changed
// row, starting on a multiple of STEP (where the cursor can put an image), whole bands long but
// for the last, which ends with the image; 0 rows when nothing changed.
SixelPart sixel_changed_rows(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                             int width, int height, int step);
