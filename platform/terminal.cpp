// The terminal display: the picture in the alternate screen, drawn by libchafa, which is
// opened at run time so that the program starts as fast as one without it.
#include <cstdlib>
#include <string>

#include "platform/display.h"

namespace {
// CSI parameters from START up to the final byte; the final byte's index, or npos.
std::size_t csi_end(const std::string& bytes, std::size_t start) {
    for (std::size_t i = start; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7e) return i;
        if (c < 0x20 || c > 0x3f) return std::string::npos;  // not a control sequence after all
    }
    return std::string::npos;
}

// The numbers of a parameter string such as "?62;4;22", after any leading '?'.
int split_parameters(const std::string& text, int* numbers, int capacity) {
    int count = 0;
    std::size_t i = !text.empty() && text[0] == '?' ? 1 : 0;
    while (i <= text.size() && count < capacity) {
        std::size_t end = text.find(';', i);
        if (end == std::string::npos) end = text.size();
        numbers[count++] = std::atoi(text.substr(i, end - i).c_str());
        i = end + 1;
    }
    return count;
}
}  // namespace

TerminalAnswer terminal_parse_answer(const std::string& bytes) {
    TerminalAnswer answer;
    std::size_t i = 0;
    while (i < bytes.size() && !answer.complete) {
        if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
            answer.typed.push_back(bytes[i++]);
            continue;
        }
        if (bytes[i + 1] == '_') {
            // An application program command: the kitty answer is ESC _ G ... ESC \.
            std::size_t end = bytes.find("\x1b\\", i + 2);
            if (end == std::string::npos) break;
            if (i + 2 < end && bytes[i + 2] == 'G') answer.kitty = true;
            i = end + 2;
            continue;
        }
        if (bytes[i + 1] == '[') {
            std::size_t end = csi_end(bytes, i + 2);
            if (end == std::string::npos) {
                answer.typed.push_back(bytes[i++]);
                continue;
            }
            std::string parameters = bytes.substr(i + 2, end - i - 2);
            int numbers[32];
            int count = split_parameters(parameters, numbers, 32);
            if (bytes[end] == 'c' && !parameters.empty() && parameters[0] == '?') {
                answer.complete = true;
                // The first number is the terminal's class; the attributes follow.
                for (int k = 1; k < count; ++k) answer.sixel = answer.sixel || numbers[k] == 4;
            } else if (bytes[end] == 't' && count == 3 && numbers[0] == 6) {
                answer.cell_height = numbers[1];
                answer.cell_width = numbers[2];
            } else {
                answer.typed.append(bytes, i, end + 1 - i);  // a key such as an arrow
            }
            i = end + 1;
            continue;
        }
        answer.typed.push_back(bytes[i++]);
    }
    answer.typed.append(bytes, i, std::string::npos);
    return answer;
}

#ifndef WENDRIL_HAVE_CHAFA

bool terminal_open(std::string* reason) {
    *reason = "this build has no terminal display (libchafa was missing when it was built)";
    return false;
}
void terminal_show(const std::uint8_t*) {}
int terminal_wait_key() { return console_read_byte_raw(); }
void terminal_close() {}

#else

#include <cerrno>
#include <chafa.h>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/signals.h"

namespace {
constexpr int PICTURE_WIDTH = 640;   // one screen pixel wide
constexpr int PICTURE_HEIGHT = 480;  // 2.4 output rows per screen row
constexpr int ANSWER_TIMEOUT_MS = 300;
// A cell twice as tall as wide, when the terminal does not say.
constexpr double USUAL_CELL_ASPECT = 0.5;

// glib's, reached through libchafa's own dependencies.
using StringFree = char* (*)(GString*, gboolean);

struct Chafa {
    void* library = nullptr;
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
    *slot = reinterpret_cast<F>(dlsym(chafa.library, name));
    if (*slot == nullptr) *reason = std::string("libchafa has no ") + name;
    return *slot != nullptr;
}

bool load_chafa(std::string* reason) {
    if (chafa.library != nullptr) return true;
    void* library = dlopen("libchafa.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        *reason = error != nullptr ? error : "libchafa.so.0 cannot be loaded";
        return false;
    }
    chafa.library = library;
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
        dlclose(library);
        chafa = Chafa{};
    }
    return ok;
}

void write_text(const std::string& text) {
    int fd = console_output_descriptor();
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Asks for kitty graphics, the cell size in pixels when the terminal does not tell it
// otherwise, and the device attributes, which every terminal answers, last.
TerminalAnswer ask_terminal(bool need_cell_size) {
    TerminalAnswer answer;
    if (!console_hold_keys()) return answer;
    std::string question = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (need_cell_size) question += "\x1b[16t";
    question += "\x1b[c";
    write_text(question);
    std::string reply;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long spent = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1'000'000L;
        if (spent >= ANSWER_TIMEOUT_MS) break;
        int ready = console_wait_input(static_cast<int>(ANSWER_TIMEOUT_MS - spent));
        if (ready < 0) continue;
        if (ready == 0) break;
        int c = console_read_input_byte();
        if (c < 0) break;
        reply.push_back(static_cast<char>(c));
        // Only the device attributes, which end in 'c', complete the answer.
        if (c == 'c' && terminal_parse_answer(reply).complete) break;
    }
    console_release_keys();
    answer = terminal_parse_answer(reply);
    console_keep_typed(answer.typed);
    return answer;
}

void choose_drawing() {
    int out = console_output_descriptor();
    winsize size{};
    ioctl(out, TIOCGWINSZ, &size);
    terminal.cell_width = size.ws_col > 0 && size.ws_xpixel > 0 ? size.ws_xpixel / size.ws_col : 0;
    terminal.cell_height = size.ws_row > 0 && size.ws_ypixel > 0 ? size.ws_ypixel / size.ws_row : 0;
    terminal.drawing = Drawing::symbols;
    // tmux passes images on only with passthrough, which it does not have by default.
    const char* tmux = std::getenv("TMUX");
    if ((tmux != nullptr && *tmux != '\0') || isatty(console_input_descriptor()) != 1) return;
    bool need_cell_size = terminal.cell_width == 0 || terminal.cell_height == 0;
    TerminalAnswer answer = ask_terminal(need_cell_size);
    if (need_cell_size && answer.cell_width > 0 && answer.cell_height > 0) {
        terminal.cell_width = answer.cell_width;
        terminal.cell_height = answer.cell_height;
    }
    if (terminal.cell_width == 0 || terminal.cell_height == 0) return;  // images cannot be fitted
    if (answer.kitty) terminal.drawing = Drawing::kitty;
    else if (answer.sixel) terminal.drawing = Drawing::sixels;
}

void choose_colours() {
    ChafaTermDb* db = chafa.term_db_get_default();
    terminal.info = chafa.term_db_detect(db, ::environ);
    if (chafa.term_info_have_seq(terminal.info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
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
// (LEFT, TOP) in a black image of WIDTH x HEIGHT; every pixel copied from one screen pixel.
std::vector<std::uint8_t> picture_pixels(const std::uint8_t* fb, int width, int height, int left, int top,
                                         int picture_w, int picture_h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        int picture_y = y - top;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[3] = 255;
            int picture_x = x - left;
            if (picture_y < 0 || picture_y >= picture_h || picture_x < 0 || picture_x >= picture_w) continue;
            int screen_y = (picture_y * PICTURE_HEIGHT / picture_h) * SCREEN_HEIGHT / PICTURE_HEIGHT;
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
    chafa.symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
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

// Symbols: the whole screen at the true aspect, each cell's colours the mean of its pixels,
// so that the dither's grey levels read as greys.
std::string draw_symbols(const std::uint8_t* fb, int columns, int rows) {
    double aspect = terminal.cell_width > 0 && terminal.cell_height > 0
                        ? static_cast<double>(terminal.cell_width) / terminal.cell_height
                        : USUAL_CELL_ASPECT;
    // width / height of the picture in cells: (4 / 3) / cell aspect.
    double cells_across_per_row = (4.0 / 3.0) / aspect;
    int w = columns;
    int h = static_cast<int>(w / cells_across_per_row + 0.5);
    if (h > rows) {
        h = rows;
        w = static_cast<int>(h * cells_across_per_row + 0.5);
        if (w > columns) w = columns;
    }
    if (w < 1 || h < 1) return "";
    std::vector<std::uint8_t> pixels = picture_pixels(fb, PICTURE_WIDTH, PICTURE_HEIGHT, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
    std::string text = print_canvas(w, h, 0, 0, CHAFA_PIXEL_MODE_SYMBOLS, pixels, PICTURE_WIDTH, PICTURE_HEIGHT);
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

// Sixel or kitty: the picture at the largest whole multiple that fits, in whole cells (and
// for sixels whole bands of six rows), so that the library never has to resample it.
std::string draw_image(const std::uint8_t* fb, int columns, int rows) {
    const int cw = terminal.cell_width;
    const int ch = terminal.cell_height;
    const bool sixels = terminal.drawing == Drawing::sixels;
    // The last row stays free: an image that reaches it would scroll the screen.
    const int room_w = columns * cw;
    const int room_h = (rows - 1) * ch;
    int scale = room_w / PICTURE_WIDTH < room_h / PICTURE_HEIGHT ? room_w / PICTURE_WIDTH : room_h / PICTURE_HEIGHT;
    int picture_w = PICTURE_WIDTH * scale;
    int picture_h = PICTURE_HEIGHT * scale;
    if (scale == 0) {
        picture_w = room_w < room_h * PICTURE_WIDTH / PICTURE_HEIGHT ? room_w : room_h * PICTURE_WIDTH / PICTURE_HEIGHT;
        picture_h = picture_w * PICTURE_HEIGHT / PICTURE_WIDTH;
        picture_h -= sixels ? picture_h % 6 : 0;
    }
    if (picture_w < 1 || picture_h < 1) return "";
    int w = (picture_w + cw - 1) / cw;
    int h = (picture_h + ch - 1) / ch;
    int image_h = h * ch;
    if (sixels) {
        image_h -= image_h % 6;
        if (image_h < picture_h) {
            ++h;
            image_h = h * ch - (h * ch) % 6;
        }
    }
    const int image_w = w * cw;
    std::vector<std::uint8_t> pixels = picture_pixels(fb, image_w, image_h, (image_w - picture_w) / 2,
                                                      (image_h - picture_h) / 2, picture_w, picture_h);
    std::string text = print_canvas(w, h, cw, ch, sixels ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY, pixels,
                                    image_w, image_h);
    int top = (rows - 1 - h) / 2;
    return move_to(top < 0 ? 0 : top, (columns - w) / 2) + text;
}

void draw() {
    if (terminal.shown == nullptr) return;
    winsize size{};
    ioctl(console_output_descriptor(), TIOCGWINSZ, &size);
    int columns = size.ws_col > 0 ? size.ws_col : 80;
    int rows = size.ws_row > 0 ? size.ws_row : 24;
    if (size.ws_col > 0 && size.ws_xpixel > 0 && size.ws_row > 0 && size.ws_ypixel > 0) {
        terminal.cell_width = size.ws_xpixel / size.ws_col;
        terminal.cell_height = size.ws_ypixel / size.ws_row;
    }
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    out += terminal.drawing == Drawing::symbols ? draw_symbols(terminal.shown, columns, rows)
                                                : draw_image(terminal.shown, columns, rows);
    out += "\x1b[0m";
    write_text(out);
}
}  // namespace

bool terminal_open(std::string* reason) {
    if (!console_output_is_terminal()) {
        *reason = "standard output is not a terminal";
        return false;
    }
    if (!load_chafa(reason)) return false;
    choose_drawing();
    choose_colours();
    terminal.keys_held = console_hold_keys();
    terminal.cursor_was_hidden = cursor_is_hidden();
    terminal.shown = nullptr;
    int out = console_output_descriptor();
    signals_keep_alternate_screen(out, true);
    signals_keep_cursor_hidden(out, true);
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
    while (!console_has_typed()) {
        if (resized) {
            resized = 0;
            draw();
        }
        if (console_wait_input(-1) > 0) break;
    }
    return console_read_byte_raw();
}

void terminal_close() {
    if (!terminal.open) return;
    terminal.open = false;
    sigaction(SIGWINCH, &terminal.previous_resize, nullptr);
    int out = console_output_descriptor();
    write_text(terminal.cursor_was_hidden ? "\x1b[0m\x1b[2J\x1b[?1049l" : "\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h");
    signals_keep_alternate_screen(out, false);
    signals_keep_cursor_hidden(out, terminal.cursor_was_hidden);
    if (terminal.keys_held) console_release_keys();
    terminal.keys_held = false;
    terminal.shown = nullptr;
    if (terminal.info != nullptr) chafa.term_info_unref(terminal.info);
    terminal.info = nullptr;
}

#endif
