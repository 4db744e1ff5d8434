// Renderer: the draw list painted back to front, each quad filled scanline by scanline.
#include <array>
#include <cstdint>

#include "render/render.h"
#include "store/store.h"

ScreenMapping map_screen(double horizontal_min, double horizontal_max, double vertical_min,
                         double vertical_max, double pixel_aspect) {
    ScreenMapping m{horizontal_min, vertical_min, pixel_aspect, 1.0, 319.5, -99.5};
    const double a = (horizontal_max - horizontal_min) * pixel_aspect;
    const double b = vertical_max - vertical_min;
    const double across = a * 199.0;
    const double down = b * 639.0;
    // A picture of exactly the screen's shape fits either way; only one without extent
    // keeps the fixed centring, which has nothing to scale.
    if (across > down || (across == down && a != 0.0)) {
        m.screen_scale = 639.0 / a;
        m.screen_x_offset = 0.0;
        m.screen_y_offset = (199.0 - m.screen_scale * b) * -0.5;
    } else if (across < down) {
        m.screen_scale = 199.0 / b;
        m.screen_x_offset = (639.0 - m.screen_scale * a) * 0.5;
        m.screen_y_offset = 0.0;
    }
    return m;
}

Pixel map_corner(const ScreenMapping& m, double h, double v) {
    const double x = ((h - m.horizontal_min) * m.pixel_aspect) * m.screen_scale + m.screen_x_offset;
    const double y = (199.0 - (v - m.vertical_min) * m.screen_scale) + m.screen_y_offset;
    return Pixel{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

namespace {

// Edge i of a quad, from corner i to corner i + 1. It crosses row y when one end lies above y and
// the other on it or below, that is low < y <= high (a level edge crosses no row).
struct Edge {
    int low, high;
    std::int16_t x0, y0, dx, dd;
};

[[gnu::always_inline]] inline Edge edge_of(const std::array<std::int16_t, 4>& sx,
                                           const std::array<std::int16_t, 4>& sy, int i) {
    const int j = (i + 1) % 4;
    return Edge{sy[i] < sy[j] ? sy[i] : sy[j], sy[i] < sy[j] ? sy[j] : sy[i], sx[i], sy[i],
                static_cast<std::int16_t>(sx[j] - sx[i]), static_cast<std::int16_t>(sy[j] - sy[i])};
}

// Adds where edge E crosses row Y to the crossings of the row.
[[gnu::always_inline]] inline void add_crossing(const Edge& e, std::int16_t y, std::int16_t* xs, int& count) {
    if (!(e.low < y && y <= e.high)) return;
    const std::int16_t dy = static_cast<std::int16_t>(y - e.y0);
    // dx * dy / dd + sx[i] truncated, in integers: the double quotient and sum are off by
    // less than 2^-21 (values below 2^31), while a sum that is no whole number lies at
    // least 1 / |dd| >= 2^-15 from one, so both truncate to the same whole number.
    const std::int64_t numerator = std::int64_t{e.dx} * dy + std::int64_t{e.x0} * e.dd;
    xs[count] = static_cast<std::int16_t>(numerator / e.dd);
    ++count;
}

// Crossings pair in edge order, not by position; the span runs left to right.
[[gnu::always_inline]] inline void put_span_between(std::int16_t a, std::int16_t b, std::int16_t y, std::int32_t shade) {
    put_dithered_span(a < b ? a : b, a < b ? b : a, y, shade);
}

}  // namespace

void fill_quad(const std::array<std::int16_t, 4>& sx, const std::array<std::int16_t, 4>& sy,
               std::int32_t shade) {
    std::int16_t ymin = sy[0];
    std::int16_t ymax = sy[0];
    for (int k = 1; k < 4; ++k) {
        if (sy[k] < ymin) ymin = sy[k];
        if (sy[k] > ymax) ymax = sy[k];
    }
    const Edge e0 = edge_of(sx, sy, 0), e1 = edge_of(sx, sy, 1), e2 = edge_of(sx, sy, 2),
               e3 = edge_of(sx, sy, 3);
    // No edge reaches above ymin, so the quad's top row is never drawn.
    for (int line = ymin; line <= ymax; ++line) {
        const std::int16_t y = static_cast<std::int16_t>(line);
        std::int16_t xs[4];
        int count = 0;
        add_crossing(e0, y, xs, count);
        add_crossing(e1, y, xs, count);
        add_crossing(e2, y, xs, count);
        add_crossing(e3, y, xs, count);
        if (count >= 2) put_span_between(xs[0], xs[1], y, shade);
        if (count >= 4) put_span_between(xs[2], xs[3], y, shade);
    }
}

std::int32_t stretch_shade(std::int32_t shade, std::int32_t shade_min, std::int32_t shade_max) {
    const std::int32_t range = shade_max - shade_min;
    // A range of one shade has nothing to spread: it draws as the darkest level.
    if (range == 0) return 0;
    return ((shade - shade_min) * SHADE_FULL) / range;
}

namespace {

struct CornerData {
    double h, v;
    std::uint8_t kind;
};

[[gnu::always_inline]] inline CornerData corner_at(const std::uint8_t* record) {
    return CornerData{read_horizontal(record), read_vertical(record), read_kind(record)};
}
[[gnu::always_inline]] inline CornerData corner_of(RecordWalk& walk, std::int32_t n) { return corner_at(walk_record(walk, n)); }

}  // namespace

void render_relief(std::int16_t grid_rows, std::int16_t grid_columns, std::int32_t record_count,
                   double horizontal_min, double horizontal_max, double vertical_min,
                   double vertical_max, std::int16_t show_solution, double pixel_aspect,
                   std::int32_t shade_min, std::int32_t shade_max) {
    const ScreenMapping mapping =
        map_screen(horizontal_min, horizontal_max, vertical_min, vertical_max, pixel_aspect);

    RecordWalk walk = walk_begin();
    for (std::int32_t m = 0; m < record_count; ++m) {
        const std::uint8_t* entry = walk_record(walk, m);
        const std::int16_t a = read_row(entry);
        const std::int16_t b = read_column(entry);
        if (a >= grid_rows - 1 || b >= grid_columns - 1) continue;

        const std::int32_t first = static_cast<std::int32_t>(a) * grid_columns + b;
        std::uint32_t place;
        const std::uint8_t* p0 = walk_record(walk, first, place);
        std::int32_t shade = read_shade(p0);
        if (shade >= SHADE_HIDDEN) continue;
        std::array<CornerData, 4> corners;
        corners[0] = corner_at(p0);
        if (shade < SHADE_CHECKERED) shade = stretch_shade(shade, shade_min, shade_max);
        // Nearly always the whole quad lies in its first corner's page, where every fetch of it stays.
        if (walk_in_page(place, grid_columns + 1)) {
            corners[1] = corner_at(walk_same_buffer(walk, p0 + grid_columns * RECORD_SIZE));
            corners[2] = corner_at(walk_same_buffer(walk, p0 + (grid_columns + 1) * RECORD_SIZE));
            corners[3] = corner_at(walk_same_buffer(walk, p0 + RECORD_SIZE));
        } else {
            corners[1] = corner_of(walk, first + grid_columns);
            corners[2] = corner_of(walk, first + grid_columns + 1);
            corners[3] = corner_of(walk, first + 1);
        }

        if (show_solution != 0) {
            bool on_path = true;
            for (const CornerData& c : corners) on_path = on_path && c.kind == KIND_PATH_WALL;
            if (!on_path) continue;
            shade = SHADE_CHECKERED;
        }

        std::array<std::int16_t, 4> sx;
        std::array<std::int16_t, 4> sy;
        for (int k = 0; k < 4; ++k) {
            const Pixel p = map_corner(mapping, corners[k].h, corners[k].v);
            sx[k] = p.x;
            sy[k] = p.y;
        }
        fill_quad(sx, sy, shade);
    }
    walk_end(walk);
}
