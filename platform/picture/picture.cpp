/*
 * Turns the framebuffer's bytes into images of other sizes and formats: packed bits, lit bytes,
 * RGBA pixels and averaged blocks. All but the last copy single screen pixels chosen by the
 * header's integer mappings. The block samples are means instead, taken over a box such as
 * picture_box finds, by way of running sums that screen_sums builds once a call. Nothing is kept
 * between calls, and the framebuffer is only read.
 */
#include "platform/picture/picture.h"

void picture_pack_row(const std::uint8_t* fb, int y, std::uint8_t row[SCREEN_WIDTH / 8]) {
    // The 480 picture rows come from 200 screen rows, so each screen row is repeated two or three
    // times: picture rows 0 to 2 take screen row 0, rows 3 and 4 take row 1.
    const std::uint8_t* src = fb + screen_row_of_picture_row(y) * SCREEN_WIDTH;
    for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
        std::uint8_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = static_cast<std::uint8_t>((bits << 1) | (src[b * 8 + k] & 1));
        row[b] = bits;
    }
}

PictureSize picture_fit(int width, int height) {
    const int scale = picture_whole_multiple(width, height);
    if (scale > 0) return {PICTURE_WIDTH * scale, PICTURE_HEIGHT * scale};
    // The width is the smaller of the room's own and what its height allows at 4:3: 500 x 400
    // allows 533, so 500 is taken and the result is 500 x 375.
    const int w = width < height * PICTURE_WIDTH / PICTURE_HEIGHT ? width : height * PICTURE_WIDTH / PICTURE_HEIGHT;
    return {w, w * PICTURE_HEIGHT / PICTURE_WIDTH};
}

namespace {
// The grey (0 or 255) of pixel (X, Y) of the picture drawn PICTURE_W x PICTURE_H: its screen pixel's.
std::uint8_t picture_value(const std::uint8_t* fb, int x, int y, int picture_w, int picture_h) {
    const int screen_y = screen_row_of_output_row(y, picture_h);
    const int screen_x = screen_column_of_output_column(x, picture_w);
    return (fb[screen_y * SCREEN_WIDTH + screen_x] & 1) != 0 ? 255 : 0;
}
}  // namespace

std::vector<std::uint8_t> picture_lit(const std::uint8_t* fb, int width, int height, int left, int top, int picture_w,
                                      int picture_h) {
    const std::uint8_t paper = picture_paper(fb);
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(width) * height, paper);
    // Each output column's screen column, worked out once rather than for every row.
    std::vector<int> columns(static_cast<std::size_t>(picture_w > 0 ? picture_w : 0));
    for (int x = 0; x < picture_w; ++x) columns[static_cast<std::size_t>(x)] = screen_column_of_output_column(x, picture_w);
    // A negative TOP crops the picture: at -10 the first output row shows picture row 10. LEFT
    // works the same way, and an empty picture leaves only paper, without a division by zero.
    for (int y = top < 0 ? 0 : top; y < height && y - top < picture_h; ++y) {
        const std::uint8_t* src = fb + screen_row_of_output_row(y - top, picture_h) * SCREEN_WIDTH;
        std::uint8_t* out = &lit[static_cast<std::size_t>(y) * width];
        for (int x = left < 0 ? 0 : left; x < width && x - left < picture_w; ++x)
            out[x] = src[columns[static_cast<std::size_t>(x - left)]] & 1;
    }
    return lit;
}

void picture_row_pixels(const std::uint8_t* fb, int y, int picture_w, int picture_h, std::uint8_t* row) {
    for (int x = 0; x < picture_w; ++x) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        p[0] = p[1] = p[2] = picture_value(fb, x, y, picture_w, picture_h);
        p[3] = 255;
    }
}

PictureBox picture_box(const std::uint8_t* fb) {
    constexpr int MARGIN = 2;
    const std::uint8_t background = fb[0] & 1;
    // The box starts inside out, so the first differing pixel sets all four sides. A right side
    // still at -1 means a blank screen, which gives the whole-screen default.
    PictureBox box{SCREEN_WIDTH, SCREEN_HEIGHT, -1, -1};
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if ((fb[y * SCREEN_WIDTH + x] & 1) == background) continue;
            box.left = x < box.left ? x : box.left;
            box.right = x > box.right ? x : box.right;
            box.top = y < box.top ? y : box.top;
            box.bottom = y > box.bottom ? y : box.bottom;
        }
    }
    if (box.right < 0) return PictureBox{};
    box.left = box.left - MARGIN < 0 ? 0 : box.left - MARGIN;
    box.top = box.top - MARGIN < 0 ? 0 : box.top - MARGIN;
    box.right = box.right + MARGIN >= SCREEN_WIDTH ? SCREEN_WIDTH - 1 : box.right + MARGIN;
    box.bottom = box.bottom + MARGIN >= SCREEN_HEIGHT ? SCREEN_HEIGHT - 1 : box.bottom + MARGIN;
    return box;
}

namespace {
// Sums over the screen's rectangles in constant time: of lit pixels, and of pixels that
// follow the solution's checkerboard (lit exactly where x + y is odd, or exactly where even).
struct Sums {
    std::vector<int> lit, odd_checker, even_checker;
    // The tables have one extra row and column of zeros, so entry (x, y) is the sum of the pixels
    // left of x and above y, and no edge needs a special case.
    static int index(int x, int y) { return y * (SCREEN_WIDTH + 1) + x; }
    // The sum from (x0, y0) up to but not including x1 and y1: the part before both x0 and y0 is
    // subtracted twice, so it is added back once.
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
            // Stops at the first neighbour that does not fit. The centre is compared with itself,
            // so it never spoils the result.
            for (int dy = -1; checker && dy <= 1; ++dy) {
                for (int dx = -1; checker && dx <= 1; ++dx) {
                    const int other = fb[(y + dy) * SCREEN_WIDTH + x + dx] & 1;
                    checker = ((dx + dy) & 1) != 0 ? other != lit : other == lit;
                }
            }
            const int i = Sums::index(x + 1, y + 1);
            const int up = Sums::index(x + 1, y), left = Sums::index(x, y + 1), corner = Sums::index(x, y);
            sums.lit[i] = lit + sums.lit[up] + sums.lit[left] - sums.lit[corner];
            // A dark pixel counts as well as a lit one: lit at (3, 2) and dark at (2, 2) both
            // follow the odd pattern.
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
        // With LEAST 3, a span from 20 to 22 becomes 20 to 23. Neighbouring samples may then
        // overlap, and at a screen edge the cut can leave fewer than LEAST.
        a = (a + b) / 2 - least / 2;
        b = a + least;
    }
    *first = a < 0 ? 0 : a;
    *last = b > limit ? limit : b;
}
}  // namespace

std::vector<std::uint8_t> picture_block_samples(const std::uint8_t* fb, const PictureBox& box, int width,
                                                int height, bool colours) {
    // The box's sides are inclusive, hence the added one.
    const int box_w = box.right - box.left + 1;
    const int box_h = box.bottom - box.top + 1;
    const Sums sums = screen_sums(fb);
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
            // A quarter of the window is enough: of 18 pixels, 5 on one checkerboard colour the
            // sample and 4 do not.
            if (colours && checker * 4 >= area) {
                p[0] = 255;
                p[1] = 176;
                p[2] = 0;
            }
        }
    }
    return pixels;
}
