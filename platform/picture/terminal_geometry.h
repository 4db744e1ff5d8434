// The terminal fit: which of the terminal's figures are believed together, and the picture that
// fits them, as an image (sixel or kitty) or in blocks. No system calls and no library here; every size is bounded before
// anything is allocated or drawn.
#pragma once

struct PictureBox;

// The largest window side in pixels that is believed: more than any screen made, even a few
// side by side. Cells that make a larger window make no sense and count as not told.
constexpr int MOST_WINDOW_PIXELS = 16384;
// The largest whole multiple of the 640 x 480 picture drawn as an image: 1280 x 960, four times
// its pixels. A larger one costs the terminal many megabytes a drawing for nothing new.
constexpr int MOST_IMAGE_SCALE = 2;
// A sixel draws six pixel rows at a time.
constexpr int SIXEL_BAND_ROWS = 6;

// The largest block picture: a cell shows at most 2 x 2 of the picture's pixels, and more cells
// only cost memory (8 x 8 samples each) and bytes.
constexpr int MOST_BLOCK_COLUMNS = 320;
constexpr int MOST_BLOCK_ROWS = 240;

// What the terminal says of its window, 0 wherever it says nothing.
struct TerminalFigures {
    int columns = 0, rows = 0;               // the window in cells (TIOCGWINSZ)
    int window_width = 0, window_height = 0;  // the window in pixels (TIOCGWINSZ)
    int cell_width = 0, cell_height = 0;      // a cell in pixels (its answer to CSI 16 t)
};

// What is believed of them: the window in cells (80 x 24 when not told or out of bounds) and
// a cell in pixels, 0 x 0 when unknown. A cell size is believed only when both its sides are
// in bounds and the window it makes is no larger than MOST_WINDOW_PIXELS each way; the one the
// window's own pixels give wins over the answer, so an image never exceeds the window's pixels.
struct TerminalCells {
    int columns = 80, rows = 24;
    int cell_width = 0, cell_height = 0;
};
TerminalCells believed_cells(const TerminalFigures& figures);

// The image drawn for CELLS: the picture at the largest whole multiple that fits (at most
// MOST_IMAGE_SCALE), or reduced when not even one does, on a black ground of whole cells (and
// for sixels whole bands of six rows), so that libchafa never resamples it. The last row stays
// free: an image that reaches it scrolls the screen. A sixel image also stays inside the
// terminal's limit GRAPHIC_WIDTH x GRAPHIC_HEIGHT, which drops a larger one unseen.
struct ImageFit {
    bool fits = false;                 // false: no pixel can be shown, the block picture is drawn
    int picture_width = 0, picture_height = 0;
    int image_width = 0, image_height = 0;  // whole cells; the picture in its middle
    int columns = 0, rows = 0;              // the cells the image covers
};
ImageFit terminal_fit_image(const TerminalCells& cells, bool sixels, int graphic_width, int graphic_height);

// The blocks: BOX at its true aspect in at most COLUMNS x ROWS cells CELL_ASPECT (width /
// height) wide; 0 x 0 when it takes none.
struct BlockFit {
    int columns, rows;
};
BlockFit terminal_fit_blocks(const PictureBox& box, int columns, int rows, double cell_aspect);
