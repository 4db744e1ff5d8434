// The terminal display: the picture in the alternate screen, drawn by libchafa, which is
// opened at run time so that the program starts as fast as one without it.
#include <cstdlib>
#include <string>
#ifdef WENDRIL_HAVE_CHAFA
#include <cerrno>
#include <chafa.h>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>
#endif

#include "platform/console.h"
#include "platform/console_internal.h"
#include "platform/cursor.h"
#include "platform/graphics.h"
#include "platform/library.h"
#include "platform/terminal.h"
#include "platform/terminal_geometry.h"
#include "platform/terminal_input.h"
#include "platform/terminal_query.h"
#include "platform/terminal_state.h"
#include "platform/write_all.h"

#ifndef WENDRIL_HAVE_CHAFA

bool terminal_open(std::string* reason) {
    *reason = "this build has no terminal display (libchafa was missing when it was built)";
    return false;
}
void terminal_show(const std::uint8_t*) {}
int terminal_wait_key() { return CONSOLE_END; }
void terminal_close() {}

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
    decltype(&chafa_canvas_config_set_cell_geometry) config_set_cell_geometry = nullptr;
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
    struct sigaction previous_resize {};
};

Terminal terminal;
volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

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
              find(&chafa.config_set_cell_geometry, "chafa_canvas_config_set_cell_geometry", reason) &&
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

void write_text(const std::string& text) {
    write_all(console_output_descriptor(), text.data(), text.size());
}

// The window in cells and, where the terminal tells it and it makes sense, the cell in pixels.
void measure(int* columns, int* rows) {
    winsize size{};
    ioctl(console_output_descriptor(), TIOCGWINSZ, &size);
    const TerminalAnswer& answer = terminal_answers();
    const TerminalCells cells =
        believed_cells({size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel, answer.cell_width, answer.cell_height});
    *columns = cells.columns;
    *rows = cells.rows;
    terminal.cell_width = cells.cell_width;
    terminal.cell_height = cells.cell_height;
}

void choose_drawing() {
    terminal.drawing = Drawing::symbols;
    const TerminalAnswer& answer = terminal_answers();
    int columns = 0, rows = 0;
    measure(&columns, &rows);
    // tmux and GNU screen pass images on only with passthrough, which is off by default.
    if (terminal_in_multiplexer()) return;
    if (terminal.cell_width == 0 || terminal.cell_height == 0) return;  // images cannot be fitted
    if (answer.kitty) terminal.drawing = Drawing::kitty;
    else if (answer.sixel) terminal.drawing = Drawing::sixels;
    // A sixel terminal that does not say how large an image it takes is taken to be xterm.
    terminal.graphic_width = answer.graphic_width > 0 ? answer.graphic_width : USUAL_GRAPHIC_LIMIT;
    terminal.graphic_height = answer.graphic_height > 0 ? answer.graphic_height : USUAL_GRAPHIC_LIMIT;
}

void choose_colours() {
    ChafaTermDb* db = chafa.term_db_get_default();
    terminal.info = chafa.term_db_detect(db, ::environ);
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && *no_colour != '\0')
        terminal.colours = CHAFA_CANVAS_MODE_FGBG_BGFG;  // the terminal's own two colours
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        terminal.colours = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        terminal.colours = CHAFA_CANVAS_MODE_INDEXED_240;
    else if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        terminal.colours = CHAFA_CANVAS_MODE_INDEXED_16;
    else
        terminal.colours = CHAFA_CANVAS_MODE_FGBG_BGFG;
    // The image sequences, which the detection leaves out for terminals it does not know.
    ChafaTermInfo* fallback = chafa.term_db_get_fallback_info(db);
    chafa.term_info_supplement(terminal.info, fallback);
    chafa.term_info_unref(fallback);
}

// The screen as a person sees it (rows as in the saved .png), PICTURE_W x PICTURE_H pixels at
// (LEFT, TOP) in an image of WIDTH x HEIGHT; every pixel copied from one screen pixel. The
// padding is the screen's paper (its corner, which the relief never reaches): white in INVERT.
std::vector<std::uint8_t> picture_pixels(const std::uint8_t* fb, int width, int height, int left, int top,
                                         int picture_w, int picture_h) {
    const std::uint8_t paper = (fb[0] & 1) != 0 ? 255 : 0;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        int picture_y = y - top;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[3] = 255;
            int picture_x = x - left;
            if (picture_y < 0 || picture_y >= picture_h || picture_x < 0 || picture_x >= picture_w) {
                p[0] = p[1] = p[2] = paper;
                continue;
            }
            int screen_y = screen_row_of_output_row(picture_y, picture_h);
            int screen_x = picture_x * PICTURE_WIDTH / picture_w;
            std::uint8_t v = (fb[screen_y * SCREEN_WIDTH + screen_x] & 1) != 0 ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    }
    return pixels;
}

std::string print_canvas(int columns, int rows, int cell_w, int cell_h, ChafaPixelMode mode,
                         const std::vector<std::uint8_t>& pixels, int width, int height) {
    ChafaCanvasConfig* config = chafa.config_new();
    chafa.config_set_geometry(config, columns, rows);
    if (cell_w > 0 && cell_h > 0) chafa.config_set_cell_geometry(config, cell_w, cell_h);
    chafa.config_set_pixel_mode(config, mode);
    chafa.config_set_canvas_mode(config, mode == CHAFA_PIXEL_MODE_SYMBOLS ? terminal.colours : CHAFA_CANVAS_MODE_TRUECOLOR);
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
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    return text;
}

// The screen pixels that are not the background, with a small margin: symbols are too coarse
// to spend rows on the empty screen around the relief.
struct Box {
    int left = 0, top = 0, right = SCREEN_WIDTH - 1, bottom = SCREEN_HEIGHT - 1;
};
Box picture_box(const std::uint8_t* fb) {
    constexpr int MARGIN = 2;
    const std::uint8_t background = fb[0] & 1;
    Box box{SCREEN_WIDTH, SCREEN_HEIGHT, -1, -1};
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if ((fb[y * SCREEN_WIDTH + x] & 1) == background) continue;
            box.left = x < box.left ? x : box.left;
            box.right = x > box.right ? x : box.right;
            box.top = y < box.top ? y : box.top;
            box.bottom = y > box.bottom ? y : box.bottom;
        }
    }
    if (box.right < 0) return Box{};
    box.left = box.left - MARGIN < 0 ? 0 : box.left - MARGIN;
    box.top = box.top - MARGIN < 0 ? 0 : box.top - MARGIN;
    box.right = box.right + MARGIN >= SCREEN_WIDTH ? SCREEN_WIDTH - 1 : box.right + MARGIN;
    box.bottom = box.bottom + MARGIN >= SCREEN_HEIGHT ? SCREEN_HEIGHT - 1 : box.bottom + MARGIN;
    return box;
}

// Sums over the screen's rectangles in constant time: of lit pixels, and of pixels that
// follow the solution's checkerboard (lit exactly where x + y is odd, or exactly where even).
struct Sums {
    std::vector<int> lit, odd_checker, even_checker;
    static int index(int x, int y) { return y * (SCREEN_WIDTH + 1) + x; }
    int over(const std::vector<int>& s, int x0, int y0, int x1, int y1) const {
        return s[index(x1, y1)] - s[index(x0, y1)] - s[index(x1, y0)] + s[index(x0, y0)];
    }
};
Sums screen_sums(const std::uint8_t* fb) {
    Sums sums;
    const std::size_t n = static_cast<std::size_t>(SCREEN_WIDTH + 1) * (SCREEN_HEIGHT + 1);
    sums.lit.assign(n, 0);
    sums.odd_checker.assign(n, 0);
    sums.even_checker.assign(n, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int lit = fb[y * SCREEN_WIDTH + x] & 1;
            const int odd = (x + y) & 1;
            // A pixel belongs to a checkerboard when its eight neighbours are one: unlike it
            // beside, above and below, like it on the diagonals. The dither is never that regular.
            bool checker = x > 0 && y > 0 && x + 1 < SCREEN_WIDTH && y + 1 < SCREEN_HEIGHT;
            for (int dy = -1; checker && dy <= 1; ++dy) {
                for (int dx = -1; checker && dx <= 1; ++dx) {
                    const int other = fb[(y + dy) * SCREEN_WIDTH + x + dx] & 1;
                    checker = ((dx + dy) & 1) != 0 ? other != lit : other == lit;
                }
            }
            const int i = Sums::index(x + 1, y + 1);
            const int up = Sums::index(x + 1, y), left = Sums::index(x, y + 1), corner = Sums::index(x, y);
            sums.lit[i] = lit + sums.lit[up] + sums.lit[left] - sums.lit[corner];
            sums.odd_checker[i] = (checker && lit == odd) + sums.odd_checker[up] + sums.odd_checker[left] - sums.odd_checker[corner];
            sums.even_checker[i] = (checker && lit != odd) + sums.even_checker[up] + sums.even_checker[left] - sums.even_checker[corner];
        }
    }
    return sums;
}

// The screen pixels FIRST up to LAST that sample I of N takes along EXTENT pixels from ORIGIN:
// widened about its middle to at least LEAST, a fair share of the dither's 249 thresholds, and
// kept inside the LIMIT of the screen.
void sample_span(int i, int n, int origin, int extent, int least, int limit, int* first, int* last) {
    int a = origin + i * extent / n;
    int b = origin + (i + 1) * extent / n;
    if (b - a < least) {
        a = (a + b) / 2 - least / 2;
        b = a + least;
    }
    *first = a < 0 ? 0 : a;
    *last = b > limit ? limit : b;
}

// Symbols: the part of the screen the relief covers at its true aspect, each pixel the grey
// that the dither stands for (its mean over a few dither steps) rather than the dither's noise,
// and the walls beside the solution, whose checkerboard would read as one more grey, in a
// colour of their own where the terminal has colours.
std::string draw_symbols(const std::uint8_t* fb, int columns, int rows) {
    const Box box = picture_box(fb);
    const int box_w = box.right - box.left + 1;
    const int box_h = box.bottom - box.top + 1;
    const double aspect = terminal.cell_width > 0 && terminal.cell_height > 0
                              ? static_cast<double>(terminal.cell_width) / terminal.cell_height
                              : USUAL_CELL_ASPECT;
    // The box as a person sees it (a screen row is 2.4 times as tall as a pixel is wide), in cells.
    const double across_per_down = (box_w / (box_h * 2.4)) / aspect;
    const int most_w = columns < MOST_BLOCK_COLUMNS ? columns : MOST_BLOCK_COLUMNS;
    const int most_h = rows < MOST_BLOCK_ROWS ? rows : MOST_BLOCK_ROWS;
    int w = most_w;
    int h = static_cast<int>(w / across_per_down + 0.5);
    if (h > most_h) {
        h = most_h;
        w = static_cast<int>(h * across_per_down + 0.5);
        if (w > most_w) w = most_w;
    }
    if (w < 1 || h < 1) return "";
    // Eight by eight samples a cell, as the library looks at a cell.
    const int width = w * 8;
    const int height = h * 8;
    const Sums sums = screen_sums(fb);
    const bool colours = terminal.colours != CHAFA_CANVAS_MODE_FGBG_BGFG && terminal.colours != CHAFA_CANVAS_MODE_FGBG;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        int y0 = 0, y1 = 0;
        sample_span(y, height, box.top, box_h, 3, SCREEN_HEIGHT, &y0, &y1);
        for (int x = 0; x < width; ++x) {
            int x0 = 0, x1 = 0;
            sample_span(x, width, box.left, box_w, 6, SCREEN_WIDTH, &x0, &x1);
            const int area = (x1 - x0) * (y1 - y0);
            const int lit = sums.over(sums.lit, x0, y0, x1, y1);
            const int checker = sums.over(sums.odd_checker, x0, y0, x1, y1) > sums.over(sums.even_checker, x0, y0, x1, y1)
                                    ? sums.over(sums.odd_checker, x0, y0, x1, y1)
                                    : sums.over(sums.even_checker, x0, y0, x1, y1);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const std::uint8_t grey = static_cast<std::uint8_t>(lit * 255 / area);
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
            if (colours && checker * 4 >= area) {
                p[0] = 255;
                p[1] = 176;
                p[2] = 0;
            }
        }
    }
    std::string text = print_canvas(w, h, 0, 0, CHAFA_PIXEL_MODE_SYMBOLS, pixels, width, height);
    int left = (columns - w) / 2;
    int top = (rows - h) / 2;
    std::string out;
    std::size_t start = 0;
    for (int row = 0; start <= text.size() && row < h; ++row) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out += move_to(top + row, left);
        out.append(text, start, end - start);
        start = end + 1;
    }
    return out;
}

// Sixel or kitty: the image FIT gives, its pixels the screen's.
std::string draw_image(const std::uint8_t* fb, int columns, int rows, const ImageFit& fit) {
    const bool sixels = terminal.drawing == Drawing::sixels;
    std::vector<std::uint8_t> pixels =
        picture_pixels(fb, fit.image_width, fit.image_height, (fit.image_width - fit.picture_width) / 2,
                       (fit.image_height - fit.picture_height) / 2, fit.picture_width, fit.picture_height);
    std::string text = print_canvas(fit.columns, fit.rows, terminal.cell_width, terminal.cell_height,
                                    sixels ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY, pixels, fit.image_width,
                                    fit.image_height);
    int top = (rows - 1 - fit.rows) / 2;
    return move_to(top < 0 ? 0 : top, (columns - fit.columns) / 2) + text;
}

void draw() {
    if (terminal.shown == nullptr) return;
    int columns = 0, rows = 0;
    measure(&columns, &rows);
    if (terminal.drawing != Drawing::symbols && (terminal.cell_width == 0 || terminal.cell_height == 0))
        terminal.drawing = Drawing::symbols;
    // Where no pixel of an image can be shown (a sixel limit smaller than a cell, a window of
    // one row), the blocks, until a resize lets an image fit again.
    ImageFit fit;
    if (terminal.drawing != Drawing::symbols)
        fit = fit_image({columns, rows, terminal.cell_width, terminal.cell_height}, terminal.drawing == Drawing::sixels,
                        terminal.graphic_width, terminal.graphic_height);
    const bool blocks = !fit.fits;
    std::string out = "\x1b[0m";
    // Around a block picture the screen's own background, where the terminal has colours.
    if (blocks && terminal.colours != CHAFA_CANVAS_MODE_FGBG_BGFG)
        out += (terminal.shown[0] & 1) != 0 ? "\x1b[107m" : "\x1b[40m";
    out += "\x1b[H\x1b[2J";
    out += blocks ? draw_symbols(terminal.shown, columns, rows) : draw_image(terminal.shown, columns, rows, fit);
    out += "\x1b[0m";
    // Signals stay open meanwhile: holding them would let a terminal that stops reading hold the
    // run. An ending that cuts the image short closes it with CAN and ST (terminal_state.cpp).
    write_text(out);
}
}  // namespace

bool terminal_open(std::string* reason) {
    if (!console_output_is_terminal()) {
        *reason = "standard output is not a terminal";
        return false;
    }
    if (!console_takes_escapes()) {
        *reason = "TERM is unset or dumb: this terminal takes no control sequences";
        return false;
    }
    if (!load_chafa(reason)) return false;
    choose_drawing();
    choose_colours();
    terminal.keys_held = console_hold_keys();
    terminal.cursor_was_hidden = cursor_is_hidden();
    terminal.shown = nullptr;
    terminal.continued = terminal_state_continued();
    int out = console_output_descriptor();
    terminal_state_keep_alternate_screen(out, true);
    terminal_state_keep_cursor_hidden(out, true);
    write_text("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    resized = 0;
    sigaction(SIGWINCH, &action, &terminal.previous_resize);
    terminal.open = true;
    return true;
}

void terminal_show(const std::uint8_t* framebuffer) {
    terminal.shown = framebuffer;
    resized = 0;
    draw();
}

int terminal_wait_key() {
    for (;;) {
        int key = console_next_key(-1);
        if (key != CONSOLE_NO_KEY) return key;
        // A resize or a return from a stop: the picture again, as it now fits.
        // Not in the background, where the shell has the screen.
        if (!console_in_foreground() || !terminal_state_take_again()) continue;
        if (resized || terminal.continued != terminal_state_continued()) {
            resized = 0;
            terminal.continued = terminal_state_continued();
            draw();
        }
    }
}

void terminal_close() {
    if (!terminal.open) return;
    terminal.open = false;
    sigaction(SIGWINCH, &terminal.previous_resize, nullptr);
    int out = console_output_descriptor();
    write_text(terminal.cursor_was_hidden ? "\x1b[0m\x1b[2J\x1b[?1049l" : "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h");
    terminal_state_keep_alternate_screen(out, false);
    terminal_state_keep_cursor_hidden(out, terminal.cursor_was_hidden);
    if (terminal.keys_held) console_release_keys();
    terminal.keys_held = false;
    terminal.shown = nullptr;
    if (terminal.info != nullptr) chafa.term_info_unref(terminal.info);
    terminal.info = nullptr;
}

#endif
