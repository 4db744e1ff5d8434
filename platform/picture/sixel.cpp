#include "platform/picture/sixel.h"

#include <algorithm>
#include <cstdio>

#include "platform/picture/terminal_geometry.h"

namespace {
// The pixels a sixel image writes: of LIT, those of one colour, and with BEFORE only those that
// differ from it.
struct Source {
    const std::vector<std::uint8_t>& lit;
    const std::vector<std::uint8_t>* before;
    int width;
};

// The sixel of COLOUR at column X of the band from ROW: a bit a row, the top row lowest.
char sixel_at(const Source& source, int x, int row, int end, std::uint8_t colour) {
    int bits = 0;
    for (int k = 0; k < SIXEL_BAND_ROWS && row + k < end; ++k) {
        const std::size_t at = static_cast<std::size_t>(row + k) * source.width + x;
        if (source.lit[at] == colour && (source.before == nullptr || (*source.before)[at] != colour)) bits |= 1 << k;
    }
    return static_cast<char>('?' + bits);
}

void put_run(std::string* out, char c, int count) {
    if (count > 3) {
        char text[16];
        int n = std::snprintf(text, sizeof text, "!%d", count);
        out->append(text, static_cast<std::size_t>(n));
        out->push_back(c);
    } else {
        out->append(static_cast<std::size_t>(count), c);
    }
}

// One colour of one band, run-length coded, the empty sixels at its end left out; false when
// the colour has no pixel in the band (nothing written).
bool put_colour(std::string* out, const Source& source, int row, int end, std::uint8_t colour) {
    const std::size_t start = out->size();
    char run = 0;
    int count = 0;
    int blanks = 0;  // empty sixels not yet written: written only when something follows
    auto flush = [&] {
        if (count == 0) return;
        if (run == '?') {
            blanks += count;
        } else {
            if (blanks > 0) put_run(out, '?', blanks);
            blanks = 0;
            put_run(out, run, count);
        }
        count = 0;
    };
    for (int x = 0; x < source.width; ++x) {
        const char c = sixel_at(source, x, row, end, colour);
        if (count > 0 && c != run) flush();
        run = c;
        ++count;
    }
    flush();
    return out->size() > start;
}
}  // namespace

namespace {
// P2 1: pixels not written stay as they are. Register 0 is the paper, 1 the ink; the
// percentages are those that make 0 and 255 exactly.
std::string sixel_of(const Source& source, SixelPart part, std::uint8_t paper) {
    const std::uint8_t ink = paper ^ 1;
    const char* paper_rgb = paper != 0 ? "100;100;100" : "0;0;0";
    const char* ink_rgb = ink != 0 ? "100;100;100" : "0;0;0";
    char head[96];
    int n = std::snprintf(head, sizeof head, "\x1bP0;1;0q\"1;1;%d;%d#0;2;%s#1;2;%s", source.width, part.rows,
                          paper_rgb, ink_rgb);
    std::string out(head, static_cast<std::size_t>(n));
    const int end = part.first_row + part.rows;
    int selected = -1;
    for (int row = part.first_row; row < end; row += SIXEL_BAND_ROWS) {
        for (std::uint8_t colour : {ink, paper}) {
            const int reg = colour == paper ? 0 : 1;
            const std::size_t mark = out.size();
            if (reg != selected) out += reg == 0 ? "#0" : "#1";
            if (!put_colour(&out, source, row, end, colour)) {
                out.resize(mark);
                continue;
            }
            selected = reg;
            out += '$';
        }
        if (out.back() == '$') out.pop_back();
        out += '-';
    }
    if (out.back() == '-') out.pop_back();
    return out + "\x1b\\";
}
}  // namespace

std::string sixel_image(const std::vector<std::uint8_t>& lit, int width, SixelPart part, std::uint8_t paper) {
    return sixel_of({lit, nullptr, width}, part, paper);
}

std::string sixel_change(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, int width,
                         SixelPart part, std::uint8_t paper) {
    return sixel_of({after, &before, width}, part, paper);
}

SixelPart sixel_changed_rows(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                             int width, int height, int step) {
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        bool same = true;
        for (int x = 0; same && x < width; ++x) same = before[at + x] == after[at + x];
        if (same) continue;
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {};
    // The last band ends with the image: a change writes no pixel past it.
    const int start = first / step * step;
    const int bands = (last + 1 - start + SIXEL_BAND_ROWS - 1) / SIXEL_BAND_ROWS;
    return {start, std::min(bands * SIXEL_BAND_ROWS, height - start)};
}
