// Surface shading: the brightness of every quad under the light, and the range of shades.
#include <cmath>
#include <cstdint>

#include "program/program.h"
#include "relief/relief.h"
#include "store/store.h"

namespace {

struct Corner {
    double a, b, c;  // depth, horizontal, vertical
};

[[gnu::always_inline]] inline Corner corner_at(const std::uint8_t* record) {
    return Corner{read_depth(record), read_horizontal(record), read_vertical(record)};
}

}  // namespace

void shade_surface(std::int16_t grid_rows, std::int16_t grid_columns, const double light[3],
                   std::int32_t record_count, std::int32_t* shade_min, std::int32_t* shade_max) {
    const double ld = light[0];
    const double lh = light[1];
    const double lv = light[2];
    std::int32_t low = 249;
    std::int32_t high = 0;
    std::int32_t n = record_count;
    const std::int16_t last_row = static_cast<std::int16_t>(grid_rows - 1);
    const std::int16_t last_column = static_cast<std::int16_t>(grid_columns - 1);
    RecordWalk walk = walk_begin();

    for (std::int16_t i = last_row; i >= 0; --i) {
        advance_spinner();
        for (std::int16_t j = last_column; j >= 0; --j) {
            n = n - 1;
            std::uint32_t entry;
            std::uint8_t* own = walk_record(walk, n, entry);
            const Corner p0 = corner_at(own);
            const QuadCorners q = quad_corners(i, j, n, grid_rows, grid_columns);
            const QuadRecords quad = fetch_quad(walk, own, entry, n, q);
            const Corner p1 = corner_at(quad.p1);
            const Corner p2 = corner_at(quad.p2);
            const Corner p3 = corner_at(quad.p3);
            std::uint8_t* record = quad.own;
            const double a0 = p0.a, b0 = p0.b, c0 = p0.c;
            const double a1 = p1.a, b1 = p1.b, c1 = p1.c;
            const double a2 = p2.a, b2 = p2.b, c2 = p2.c;
            const double a3 = p3.a, b3 = p3.b, c3 = p3.c;

            // Eight-term running sums, left to right, so the rounding is reproducible.
            double nd = (c1 - c2) * (b3 - b2);
            nd = nd - (c3 - c2) * (b1 - b2);
            nd = nd - (b2 - b3) * (c0 - c3);
            nd = nd - (b3 - b0) * (c1 - c0);
            nd = nd - (c2 - c1) * (b0 - b1);
            nd = nd + (b0 - b3) * (c2 - c3);
            nd = nd + (c3 - c0) * (b1 - b0);
            nd = nd + (b2 - b1) * (c0 - c1);

            double nh = (a1 - a2) * (c3 - c2);
            nh = nh - (a3 - a2) * (c1 - c2);
            nh = nh - (a0 - a3) * (c2 - c3);
            nh = nh - (a2 - a1) * (c0 - c1);
            nh = nh - (a1 - a0) * (c3 - c0);
            nh = nh + (a2 - a3) * (c0 - c3);
            nh = nh + (a0 - a1) * (c2 - c1);
            nh = nh + (a3 - a0) * (c1 - c0);

            double nv = (a3 - a2) * (b1 - b2);
            nv = nv - (b0 - b3) * (a2 - a3);
            nv = nv - (b3 - b2) * (a1 - a2);
            nv = nv - (b1 - b0) * (a3 - a0);
            nv = nv - (b2 - b1) * (a0 - a1);
            nv = nv + (b2 - b3) * (a0 - a3);
            nv = nv + (b3 - b0) * (a1 - a0);
            nv = nv + (a2 - a1) * (b0 - b1);

            if (nd < 0.0) {
                write_shade(record, SHADE_HIDDEN);
                continue;
            }
            const double length = std::sqrt((nh * nh + nv * nv) + nd * nd);
            if (length == 0.0) {
                write_shade(record, 0);
                low = 0;
                continue;
            }
            const double cosine = ((lh * nh + lv * nv) + ld * nd) / length;
            std::int32_t s = static_cast<std::int32_t>((cosine + 1.0) * 125.0);
            if (s >= 250) s = SHADE_FULL;
            write_shade(record, static_cast<std::uint8_t>(s));
            if (s < low) low = s;
            if (s > high) high = s;
        }
    }
    walk_end(walk);
    *shade_min = low;
    *shade_max = high;
}
