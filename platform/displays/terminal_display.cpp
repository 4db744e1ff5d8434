// The terminal display: the picture in the alternate screen, as a kitty image (kitty_image.cpp),
// a sixel image (sixel.cpp) or blocks drawn by libchafa, which is opened at run time so that
// the program starts as fast as one without it. After the first picture only what changes is
// sent (block_cells.cpp for the blocks).
#include <algorithm>
#include <cstdlib>
#include <string>
#ifdef WENDRIL_HAVE_CHAFA
#include <cerrno>
#include <chafa.h>
#include <ctime>
#include <cstdio>
#include <unistd.h>
#include <vector>
#endif

#include "platform/console/cursor.h"
#include "platform/displays/block_cells.h"
#include "platform/displays/kitty_image.h"
#include "platform/displays/terminal_colours.h"
#include "platform/picture/sixel.h"
#include "platform/system/memory.h"
#include "platform/system/library.h"
#include "platform/picture/picture.h"
#include "platform/signals/signals.h"
#include "platform/displays/terminal_display.h"
#include "platform/picture/terminal_geometry.h"
#include "platform/input/key_decoder.h"
#include "platform/tty/tty_query.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"

#ifndef WENDRIL_HAVE_CHAFA

bool terminal_display_open(std::string* reason) {
    *reason = "this build has no terminal display (libchafa was missing when it was built)";
    return false;
}
void terminal_display_show(const std::uint8_t*) {}
void terminal_display_redraw_if_changed() {}
void terminal_display_close() {}

#else

namespace {
// xterm's own limit for a sixel image, which it keeps unless told otherwise.
constexpr int USUAL_GRAPHIC_LIMIT = 1000;
// A cell twice as tall as wide, when the terminal does not say.
constexpr double USUAL_CELL_ASPECT = 0.5;

// glib's, reached through libchafa's own dependencies.
using StringFree = char* (*)(GString*, gboolean);

RunTimeLibrary chafa_library{"libchafa.so.0", "libchafa"};

struct Chafa {
    decltype(&chafa_term_db_get_default) term_db_get_default = nullptr;
    decltype(&chafa_term_db_detect) term_db_detect = nullptr;
    decltype(&chafa_term_db_get_fallback_info) term_db_get_fallback_info = nullptr;
    decltype(&chafa_term_info_supplement) term_info_supplement = nullptr;
    decltype(&chafa_term_info_have_seq) term_info_have_seq = nullptr;
    decltype(&chafa_term_info_unref) term_info_unref = nullptr;
    decltype(&chafa_symbol_map_new) symbol_map_new = nullptr;
    decltype(&chafa_symbol_map_add_by_tags) symbol_map_add_by_tags = nullptr;
    decltype(&chafa_symbol_map_unref) symbol_map_unref = nullptr;
    decltype(&chafa_canvas_config_new) config_new = nullptr;
    decltype(&chafa_canvas_config_unref) config_unref = nullptr;
    decltype(&chafa_canvas_config_set_geometry) config_set_geometry = nullptr;
    decltype(&chafa_canvas_config_set_canvas_mode) config_set_canvas_mode = nullptr;
    decltype(&chafa_canvas_config_set_pixel_mode) config_set_pixel_mode = nullptr;
    decltype(&chafa_canvas_config_set_symbol_map) config_set_symbol_map = nullptr;
    decltype(&chafa_canvas_config_set_dither_mode) config_set_dither_mode = nullptr;
    decltype(&chafa_canvas_new) canvas_new = nullptr;
    decltype(&chafa_canvas_unref) canvas_unref = nullptr;
    decltype(&chafa_canvas_draw_all_pixels) canvas_draw_all_pixels = nullptr;
    decltype(&chafa_canvas_print) canvas_print = nullptr;
    StringFree string_free = nullptr;
    decltype(&chafa_set_n_threads) set_n_threads = nullptr;
};

Chafa chafa;

enum class Drawing { symbols, sixels, kitty };

struct Terminal {
    bool open = false;
    bool keys_held = false;
    bool cursor_was_hidden = false;
    Drawing drawing = Drawing::symbols;
    int cell_width = 0;  // pixels, 0 when unknown
    int cell_height = 0;
    int graphic_width = USUAL_GRAPHIC_LIMIT;  // the largest sixel image the terminal shows
    int graphic_height = USUAL_GRAPHIC_LIMIT;
    unsigned continued = 0;
    ChafaTermInfo* info = nullptr;
    ChafaCanvasMode colours = CHAFA_CANVAS_MODE_TRUECOLOR;
    const std::uint8_t* shown = nullptr;
    // A sixel lands exactly where the cursor stands: its cell size is the terminal's own.
    bool sixels_placed_exactly = false;
    bool kitty_images_kept = false;
    bool graphic_window_limit = false;  // the sixel limit is the window's size in pixels
};

Terminal terminal;

// What the screen shows now, so that a change (the solution) draws only what differs.
struct Drawn {
    bool valid = false;
    Drawing drawing = Drawing::symbols;
    int columns = 0, rows = 0, cell_width = 0, cell_height = 0;
    ImageFit fit;
    int top = 0, left = 0;            // the picture's top left cell
    std::vector<std::uint8_t> lit;    // an image's pixels
    std::string text;                 // the blocks, as libchafa printed them
    int block_columns = 0, block_rows = 0;
    PictureBox box;                   // the part of the screen they show
    unsigned kitty_id = 0;            // the kitty image shown, 0 for none
};

Drawn drawn;

template <typename F>
bool find(F* slot, const char* name, std::string* reason) {
    return library_find(chafa_library, slot, name, reason);
}

bool load_chafa(std::string* reason) {
    if (chafa_library.handle != nullptr) return true;
    if (!library_open(chafa_library, reason)) return false;
    bool ok = find(&chafa.term_db_get_default, "chafa_term_db_get_default", reason) &&
              find(&chafa.term_db_detect, "chafa_term_db_detect", reason) &&
              find(&chafa.term_db_get_fallback_info, "chafa_term_db_get_fallback_info", reason) &&
              find(&chafa.term_info_supplement, "chafa_term_info_supplement", reason) &&
              find(&chafa.term_info_have_seq, "chafa_term_info_have_seq", reason) &&
              find(&chafa.term_info_unref, "chafa_term_info_unref", reason) &&
              find(&chafa.symbol_map_new, "chafa_symbol_map_new", reason) &&
              find(&chafa.symbol_map_add_by_tags, "chafa_symbol_map_add_by_tags", reason) &&
              find(&chafa.symbol_map_unref, "chafa_symbol_map_unref", reason) &&
              find(&chafa.config_new, "chafa_canvas_config_new", reason) &&
              find(&chafa.config_unref, "chafa_canvas_config_unref", reason) &&
              find(&chafa.config_set_geometry, "chafa_canvas_config_set_geometry", reason) &&
              find(&chafa.config_set_canvas_mode, "chafa_canvas_config_set_canvas_mode", reason) &&
              find(&chafa.config_set_pixel_mode, "chafa_canvas_config_set_pixel_mode", reason) &&
              find(&chafa.config_set_symbol_map, "chafa_canvas_config_set_symbol_map", reason) &&
              find(&chafa.config_set_dither_mode, "chafa_canvas_config_set_dither_mode", reason) &&
              find(&chafa.canvas_new, "chafa_canvas_new", reason) &&
              find(&chafa.canvas_unref, "chafa_canvas_unref", reason) &&
              find(&chafa.canvas_draw_all_pixels, "chafa_canvas_draw_all_pixels", reason) &&
              find(&chafa.canvas_print, "chafa_canvas_print", reason) &&
              find(&chafa.string_free, "g_string_free", reason);
    if (!ok) {
        library_close(chafa_library);
        chafa = Chafa{};
        return false;
    }
    // Drawn in this thread: a crash in the library (it aborts or overflows its stack when memory
    // runs out) then lands where the clean-up has a stack of its own to run on.
    std::string older_library;  // without it, libchafa keeps its threads
    if (find(&chafa.set_n_threads, "chafa_set_n_threads", &older_library)) chafa.set_n_threads(1);
    return true;
}

void write_text(const std::string& text) { tty_write(text.data(), text.size()); }

// The window in cells and, where the terminal tells it and it makes sense, the cell in pixels.
void measure(int* columns, int* rows) {
    const TtyWindow window = tty_window();
    const TerminalAnswer& answer = tty_answers();
    const TerminalCells cells =
        believed_cells({window.columns, window.rows, window.width, window.height, answer.cell_width, answer.cell_height});
    *columns = cells.columns;
    *rows = cells.rows;
    terminal.cell_width = cells.cell_width;
    terminal.cell_height = cells.cell_height;
    // A part of an image put at a cell covers the same pixels as the whole image's rows there
    // when the cell is the terminal's: believed as for the whole picture, and the same as its
    // answer where it answered (xterm does not; its window's pixels hold a border of a few). The
    // terminal told its sixel limit (xterm, foot): mlterm, which cannot tell it, also paints the
    // pixels a sixel leaves unwritten in its background colour, so a change alone would wipe the rest.
    terminal.sixels_placed_exactly =
        answer.graphic_width > 0 && cells.cell_width > 0 &&
        (answer.cell_width == 0 || (answer.cell_width == cells.cell_width && answer.cell_height == cells.cell_height));
}

void choose_drawing() {
    terminal.drawing = Drawing::symbols;
    const TerminalAnswer& answer = tty_answers();
    int columns = 0, rows = 0;
    measure(&columns, &rows);
    // tmux and GNU screen pass images on only with passthrough, which is off by default.
    if (tty_in_multiplexer()) return;
    if (terminal.cell_width == 0 || terminal.cell_height == 0) return;  // images cannot be fitted
    if (answer.kitty) terminal.drawing = Drawing::kitty;
    else if (answer.sixel) terminal.drawing = Drawing::sixels;
    // A sixel terminal that does not say how large an image it takes is taken to be xterm; one
    // that cannot tell (mlterm answers the question with an error) takes what its window takes.
    terminal.graphic_width = answer.graphic_width > 0 ? answer.graphic_width : USUAL_GRAPHIC_LIMIT;
    terminal.graphic_height = answer.graphic_height > 0 ? answer.graphic_height : USUAL_GRAPHIC_LIMIT;
    terminal.graphic_window_limit = answer.graphic_width == 0 && answer.graphic_refused;
}

void choose_colours() {
    ChafaTermDb* db = chafa.term_db_get_default();
    terminal.info = chafa.term_db_detect(db, ::environ);
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && *no_colour != '\0')
        terminal.colours = CHAFA_CANVAS_MODE_FGBG_BGFG;  // the terminal's own two colours
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) &&
             !terminal_colours_at_most_256())
        terminal.colours = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        terminal.colours = CHAFA_CANVAS_MODE_INDEXED_240;
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        terminal.colours = CHAFA_CANVAS_MODE_INDEXED_16;
    else
        terminal.colours = CHAFA_CANVAS_MODE_FGBG_BGFG;
    // What the detection leaves out for terminals it does not know.
    ChafaTermInfo* fallback = chafa.term_db_get_fallback_info(db);
    chafa.term_info_supplement(terminal.info, fallback);
    chafa.term_info_unref(fallback);
}

// The block picture of PIXELS (WIDTH x HEIGHT RGBA) in COLUMNS x ROWS cells, a row a line.
std::string print_blocks(int columns, int rows, const std::vector<std::uint8_t>& pixels, int width, int height) {
    ChafaCanvasConfig* config = chafa.config_new();
    chafa.config_set_geometry(config, columns, rows);
    chafa.config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa.config_set_canvas_mode(config, terminal.colours);
    // The picture is dithered already; a second dither would only blur it.
    chafa.config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaSymbolMap* symbols = chafa.symbol_map_new();
    chafa.symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                                                       CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF));
    chafa.config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa.canvas_new(config);
    chafa.canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(), width, height, width * 4);
    GString* printed = chafa.canvas_print(canvas, terminal.info);
    std::string text(printed->str, printed->len);
    chafa.string_free(printed, TRUE);
    chafa.canvas_unref(canvas);
    chafa.symbol_map_unref(symbols);
    chafa.config_unref(config);
    return text;
}

std::string move_to(int row, int column) {
    char text[TTY_MOVE_LENGTH];
    return std::string(text, tty_cursor_move(text, row, column));
}

// Symbols: the part of the screen the relief covers at its true aspect, each pixel the grey
// that the dither stands for (its mean over a few dither steps) rather than the dither's noise,
// and the walls beside the solution, whose checkerboard would read as one more grey, in a
// colour of their own where the terminal has colours. A change redraws only the cells it changes.
std::string draw_symbols(const std::uint8_t* fb, int columns, int rows, bool change) {
    PictureBox box = picture_box(fb);
    // A change keeps the box it was drawn in, grown where it must: the same box samples the
    // unchanged part of the screen into the same cells.
    if (change) box = {std::min(box.left, drawn.box.left), std::min(box.top, drawn.box.top),
                       std::max(box.right, drawn.box.right), std::max(box.bottom, drawn.box.bottom)};
    drawn.box = box;
    const double aspect = terminal.cell_width > 0 && terminal.cell_height > 0
                              ? static_cast<double>(terminal.cell_width) / terminal.cell_height
                              : USUAL_CELL_ASPECT;
    // A cell shows at most 2 x 2 of the picture's pixels: more cells only cost memory and bytes.
    const BlockFit cells = terminal_fit_blocks(box, columns < MOST_BLOCK_COLUMNS ? columns : MOST_BLOCK_COLUMNS,
                                               rows < MOST_BLOCK_ROWS ? rows : MOST_BLOCK_ROWS, aspect);
    const int w = cells.columns;
    const int h = cells.rows;
    if (w < 1 || h < 1) {
        drawn.text.clear();
        return "";
    }
    // Eight by eight samples a cell, as the library looks at a cell.
    const int width = w * 8;
    const int height = h * 8;
    const bool colours = terminal.colours != CHAFA_CANVAS_MODE_FGBG_BGFG && terminal.colours != CHAFA_CANVAS_MODE_FGBG;
    std::vector<std::uint8_t> pixels = picture_block_samples(fb, box, width, height, colours);
    std::string text = print_blocks(w, h, pixels, width, height);
    const int left = (columns - w) / 2;
    const int top = (rows - h) / 2;
    std::string out;
    if (change && top == drawn.top && left == drawn.left && w == drawn.block_columns && h == drawn.block_rows) {
        // Read back into cells only now, after the picture went out: it costs no time to it.
        out = block_cells_change(block_cells_read(drawn.text), block_cells_read(text), top, left);
    } else {
        out = "\x1b[H\x1b[2J";
        std::size_t start = 0;
        for (int row = 0; start <= text.size() && row < h; ++row) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out += move_to(top + row, left);
            out.append(text, start, end - start);
            start = end + 1;
        }
    }
    drawn.text = std::move(text);
    drawn.top = top;
    drawn.left = left;
    drawn.block_columns = w;
    drawn.block_rows = h;
    return out;
}

// Sixel or kitty: the image FIT gives, its pixels the screen's. A change to a sixel image draws
// its changed bands only, where the terminal puts them exactly; kitty gets a new image in place
// of the old, which is then deleted.
std::string draw_image(const std::uint8_t* fb, int columns, int rows, const ImageFit& fit, bool change) {
    std::vector<std::uint8_t> lit =
        picture_lit(fb, fit.image_width, fit.image_height, (fit.image_width - fit.picture_width) / 2,
                    (fit.image_height - fit.picture_height) / 2, fit.picture_width, fit.picture_height);
    int top = (rows - 1 - fit.rows) / 2;
    top = top < 0 ? 0 : top;
    const int left = (columns - fit.columns) / 2;
    const std::uint8_t paper = picture_paper(fb);
    std::string out = change ? "" : "\x1b[H\x1b[2J";
    if (terminal.drawing == Drawing::sixels) {
        if (change && terminal.sixels_placed_exactly) {
            const SixelPart part =
                sixel_changed_rows(drawn.lit, lit, fit.image_width, fit.image_height, terminal.cell_height);
            if (part.rows > 0) {
                out += move_to(top + part.first_row / terminal.cell_height, left);
                out += sixel_change(drawn.lit, lit, fit.image_width, part, paper);
            }
        } else {
            out += move_to(top, left);
            out += sixel_image(lit, fit.image_width, {0, fit.image_height}, paper);
        }
    } else {
        const unsigned id = drawn.kitty_id == KITTY_IMAGE_FIRST_ID ? KITTY_IMAGE_FIRST_ID + 1 : KITTY_IMAGE_FIRST_ID;
        out += move_to(top, left);
        std::string reason;
        const PngResult made = kitty_image(lit, fit.image_width, fit.image_height, id, &out, &reason);
        if (made == PngResult::out_of_memory) memory_exhausted();
        if (made != PngResult::written) {
            // No PNG (libpng is missing or refuses): blocks from now on, drawn by the caller.
            terminal.drawing = Drawing::symbols;
            return "";
        }
        if (drawn.kitty_id != 0) out += kitty_delete(drawn.kitty_id);
        drawn.kitty_id = id;
        if (!terminal.kitty_images_kept) {
            terminal.kitty_images_kept = true;
            terminal_state_keep_kitty_images(true);
        }
    }
    drawn.lit = std::move(lit);
    return out;
}

// CHANGE: the picture on the screen is the last one drawn and only the framebuffer changed.
void draw(bool change) {
    if (terminal.shown == nullptr) return;
    int columns = 0, rows = 0;
    measure(&columns, &rows);
    if (terminal.drawing != Drawing::symbols && (terminal.cell_width == 0 || terminal.cell_height == 0))
        terminal.drawing = Drawing::symbols;
    // Where no pixel of an image can be shown (a sixel limit smaller than a cell, a window of
    // one row), the blocks, until a resize lets an image fit again.
    ImageFit fit;
    if (terminal.drawing != Drawing::symbols)
        fit = terminal_fit_image({columns, rows, terminal.cell_width, terminal.cell_height},
                                 terminal.drawing == Drawing::sixels,
                                 terminal.graphic_window_limit ? columns * terminal.cell_width : terminal.graphic_width,
                                 terminal.graphic_window_limit ? rows * terminal.cell_height : terminal.graphic_height);
    Drawing drawing = fit.fits ? terminal.drawing : Drawing::symbols;
    change = change && drawn.valid && drawn.drawing == drawing && drawn.columns == columns && drawn.rows == rows &&
             drawn.cell_width == terminal.cell_width && drawn.cell_height == terminal.cell_height &&
             drawn.fit.image_width == fit.image_width && drawn.fit.image_height == fit.image_height;
    std::string out = "\x1b[0m";
    if (drawing != Drawing::symbols) {
        out += draw_image(terminal.shown, columns, rows, fit, change);
        if (terminal.drawing == Drawing::symbols) {
            drawing = Drawing::symbols;
            change = false;
        }
    }
    if (drawing == Drawing::symbols) {
        // Around a block picture the screen's own background, where the terminal has colours.
        if (terminal.colours != CHAFA_CANVAS_MODE_FGBG_BGFG)
            out += picture_paper(terminal.shown) != 0 ? "\x1b[107m" : "\x1b[40m";
        out += draw_symbols(terminal.shown, columns, rows, change);
    }
    out += "\x1b[0m";
    drawn.valid = true;
    drawn.drawing = drawing;
    drawn.columns = columns;
    drawn.rows = rows;
    drawn.cell_width = terminal.cell_width;
    drawn.cell_height = terminal.cell_height;
    drawn.fit = fit;
    // Signals stay open meanwhile: holding them would let a terminal that stops reading hold the
    // run. An ending that cuts the image short closes it with CAN and ST (terminal_state.cpp).
    write_text(out);
}
}  // namespace

bool terminal_display_open(std::string* reason) {
    if (!tty_output_is_terminal()) {
        *reason = "standard output is not a terminal";
        return false;
    }
    if (!tty_takes_escapes()) {
        *reason = "TERM is unset or dumb: this terminal takes no control sequences";
        return false;
    }
    if (!load_chafa(reason)) return false;
    choose_drawing();
    choose_colours();
    terminal.keys_held = tty_hold_keys();
    terminal.cursor_was_hidden = cursor_is_hidden();
    terminal.shown = nullptr;
    terminal.continued = terminal_state_continued();
    int out = tty_output_descriptor();
    terminal_state_keep_alternate_screen(out, true);
    terminal_state_keep_cursor_hidden(out, true);
    write_text("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");
    signals_watch_resize(true);
    terminal.open = true;
    return true;
}

void terminal_display_show(const std::uint8_t* framebuffer) {
    terminal.shown = framebuffer;
    signals_take_resize();
    draw(true);
}

void terminal_display_redraw_if_changed() {
    // Not in the background, where the shell has the screen.
    if (!terminal.open || !tty_in_foreground() || !terminal_state_take_again()) return;
    if (signals_take_resize() || terminal.continued != terminal_state_continued()) {
        terminal.continued = terminal_state_continued();
        draw(false);
    }
}

void terminal_display_close() {
    if (!terminal.open) return;
    terminal.open = false;
    signals_watch_resize(false);
    int out = tty_output_descriptor();
    // kitty keeps an image's pixels until it is deleted by its id.
    if (terminal.kitty_images_kept) write_text(TERMINAL_STATE_KITTY_DELETE);
    write_text(terminal.cursor_was_hidden ? "\x1b[0m\x1b[2J\x1b[?1049l" : "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h");
    terminal_state_keep_alternate_screen(out, false);
    terminal_state_keep_cursor_hidden(out, terminal.cursor_was_hidden);
    terminal_state_keep_kitty_images(false);
    terminal.kitty_images_kept = false;
    if (terminal.keys_held) tty_release_keys();
    terminal.keys_held = false;
    terminal.shown = nullptr;
    drawn = Drawn{};
    if (terminal.info != nullptr) chafa.term_info_unref(terminal.info);
    terminal.info = nullptr;
}

#endif
