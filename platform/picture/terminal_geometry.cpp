#include "platform/picture/terminal_geometry.h"

#include <cstdint>

#include "platform/picture/picture.h"
#include "platform/input/key_decoder.h"

namespace {
// Products in 64 bits of figures already held to their bounds: none can overflow.
bool cells_make_sense(std::int64_t columns, std::int64_t rows, std::int64_t cell_width, std::int64_t cell_height) {
    return within(cell_width, MIN_CELL_PIXELS, MAX_CELL_WIDTH) && within(cell_height, MIN_CELL_PIXELS, MAX_CELL_HEIGHT) &&
           columns * cell_width <= MOST_WINDOW_PIXELS && rows * cell_height <= MOST_WINDOW_PIXELS;
}

std::int64_t smaller(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
}  // namespace

TerminalCells believed_cells(const TerminalFigures& f) {
    TerminalCells cells;
    const bool told = within(f.columns, 1, MAX_COLUMNS) && within(f.rows, 1, MAX_ROWS);
    if (told) {
        cells.columns = f.columns;
        cells.rows = f.rows;
    }
    if (told && f.window_width > 0 && f.window_height > 0 &&
        cells_make_sense(f.columns, f.rows, f.window_width / f.columns, f.window_height / f.rows)) {
        cells.cell_width = f.window_width / f.columns;
        cells.cell_height = f.window_height / f.rows;
    } else if (cells_make_sense(cells.columns, cells.rows, f.cell_width, f.cell_height)) {
        cells.cell_width = f.cell_width;
        cells.cell_height = f.cell_height;
    }
    return cells;
}

ImageFit terminal_fit_image(const TerminalCells& cells, bool sixels, int graphic_width, int graphic_height) {
    ImageFit fit;
    if (!within(cells.columns, 1, MAX_COLUMNS) || !within(cells.rows, 1, MAX_ROWS) ||
        !cells_make_sense(cells.columns, cells.rows, cells.cell_width, cells.cell_height))
        return fit;
    if (sixels && (!within(graphic_width, 0, MAX_GRAPHIC_PIXELS) || !within(graphic_height, 0, MAX_GRAPHIC_PIXELS)))
        return fit;
    const std::int64_t cw = cells.cell_width;
    const std::int64_t ch = cells.cell_height;
    std::int64_t room_w = cells.columns * cw;
    std::int64_t room_h = (cells.rows - 1) * ch;
    if (sixels) {
        // Whole cells inside the limit, so that the rounding up below stays inside it.
        room_w = smaller(room_w, graphic_width / cw * cw);
        room_h = smaller(room_h, graphic_height / ch * ch);
        room_h -= ch;  // a band may take one more cell
    }
    if (room_w < 1 || room_h < 1) return fit;
    const std::int64_t scale = smaller(smaller(room_w / PICTURE_WIDTH, room_h / PICTURE_HEIGHT), MOST_IMAGE_SCALE);
    std::int64_t picture_w = PICTURE_WIDTH * scale;
    std::int64_t picture_h = PICTURE_HEIGHT * scale;
    if (scale == 0) {
        picture_w = smaller(room_w, room_h * PICTURE_WIDTH / PICTURE_HEIGHT);
        picture_h = picture_w * PICTURE_HEIGHT / PICTURE_WIDTH;
        picture_h -= sixels ? picture_h % SIXEL_BAND_ROWS : 0;
    }
    if (picture_w < 1 || picture_h < 1) return fit;
    std::int64_t w = (picture_w + cw - 1) / cw;
    std::int64_t h = (picture_h + ch - 1) / ch;
    std::int64_t image_h = h * ch;
    if (sixels) {
        image_h -= image_h % SIXEL_BAND_ROWS;
        if (image_h < picture_h) {
            ++h;
            image_h = h * ch - (h * ch) % SIXEL_BAND_ROWS;
        }
    }
    // At most 1280 x 960 and less than a cell and a band more each way: every figure is an int.
    fit.fits = true;
    fit.picture_width = static_cast<int>(picture_w);
    fit.picture_height = static_cast<int>(picture_h);
    fit.image_width = static_cast<int>(w * cw);
    fit.image_height = static_cast<int>(image_h);
    fit.columns = static_cast<int>(w);
    fit.rows = static_cast<int>(h);
    return fit;
}

BlockFit terminal_fit_blocks(const PictureBox& box, int columns, int rows, double cell_aspect) {
    const int box_w = box.right - box.left + 1;
    const int box_h = box.bottom - box.top + 1;
    // The box as a person sees it (a screen row is PIXEL_ASPECT times as tall as a pixel is wide), in cells.
    const double across_per_down = (box_w / (box_h * PIXEL_ASPECT)) / cell_aspect;
    int w = columns;
    int h = static_cast<int>(w / across_per_down + 0.5);
    if (h > rows) {
        h = rows;
        w = static_cast<int>(h * across_per_down + 0.5);
        if (w > columns) w = columns;
    }
    if (w < 1 || h < 1) return {0, 0};
    return {w, h};
}
