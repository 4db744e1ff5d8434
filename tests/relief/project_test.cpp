#include <gtest/gtest.h>

#include "relief/relief.h"
#include "tests/relief/record_fixture.h"

namespace {

using ProjectRelief = RecordTest;

// A 3 x 4 grid with distinct depths, so each key shows which corner values it was built from.
void fill_small_grid() {
    for (std::int32_t n = 0; n < 12; ++n) {
        PointValues p;
        p.kind = static_cast<std::uint8_t>(n % 3);
        p.shade = static_cast<std::uint8_t>(100 + n);
        p.row = static_cast<std::int16_t>(n / 4);
        p.column = static_cast<std::int16_t>(n % 4);
        p.depth = static_cast<float>(-(1 << n));  // -1, -2, -4, ... -2048: every key is exact
        p.horizontal = static_cast<float>(n % 4);
        p.vertical = static_cast<float>(-(n / 4));
        put_point(n, p);
    }
}

TEST_F(ProjectRelief, NoExtentLeavesEverythingAlone) {
    fill(12);
    fill_small_grid();
    std::vector<std::vector<std::uint8_t>> before;
    for (std::int32_t n = 0; n < 12; ++n) before.push_back(record_bytes(n));
    const std::uint64_t spins = spinner_advances;
    project_relief(3, 4, 0.0, 2.0, 2.0, -1.0, -1.0);
    EXPECT_EQ(spinner_advances, spins);
    for (std::int32_t n = 0; n < 12; ++n) EXPECT_EQ(record_bytes(n), before[n]) << n;
}

TEST_F(ProjectRelief, KeysTakeEarlierKeysAsTheyStand) {
    fill(12);
    fill_small_grid();
    const std::uint64_t spins = spinner_advances;
    project_relief(3, 4, 0.0, 0.0, 3.0, -2.0, 0.0);
    EXPECT_EQ(spinner_advances - spins, 3u);

    auto d = [](int r, int c) { return static_cast<double>(-(1 << ((r * 4 + c) % 12))); };
    double key[3][4];
    auto mean = [](double d1, double d2, double d3, double z) { return (((d3 + d1) + d2) + z) * -0.25; };
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) key[r][c] = mean(d(r + 1, c), d(r + 1, c + 1), d(r, c + 1), d(r, c));
        // The last column uses the key just computed to its left.
        key[r][3] = mean(key[r][2], d(r + 1, 2), d(r + 1, 3), d(r, 3));
    }
    // The last row uses the keys of the row above.
    for (int c = 0; c < 3; ++c) key[2][c] = mean(d(2, c + 1), key[1][c + 1], key[1][c], d(2, c));
    key[2][3] = mean(key[1][3], key[1][2], key[2][2], d(2, 3));

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const PointValues p = get_point(r * 4 + c);
            EXPECT_EQ(p.depth, static_cast<float>(key[r][c])) << r << "," << c;
            EXPECT_EQ(p.kind, (r * 4 + c) % 3);
            EXPECT_EQ(p.shade, 100 + r * 4 + c);
            EXPECT_EQ(p.row, r);
            EXPECT_EQ(p.column, c);
        }
    }
}

TEST_F(ProjectRelief, PerspectivePullsTowardTheCentre) {
    fill(4);
    // depth_max 0, width 10, height 0: the larger extent is the width, so the eye is at 11.
    const float points[4][3] = {{0, 0, 0}, {0, 10, 0}, {-11, 10, 0}, {-11, 0, 0}};
    for (std::int32_t n = 0; n < 4; ++n) {
        PointValues p;
        p.depth = points[n][0];
        p.horizontal = points[n][1];
        p.vertical = points[n][2];
        put_point(n, p);
    }
    project_relief(2, 2, 0.0, 0.0, 10.0, 0.0, 0.0);
    // Nearest points keep their place; those 11 behind move halfway to the centre.
    EXPECT_NEAR(get_point(0).horizontal, 0.0f, 1e-12);
    EXPECT_NEAR(get_point(1).horizontal, 10.0f, 1e-12);
    EXPECT_EQ(get_point(2).horizontal, 7.5f);
    EXPECT_EQ(get_point(3).horizontal, 2.5f);
    for (std::int32_t n = 0; n < 4; ++n) EXPECT_EQ(get_point(n).vertical, 0.0f);
}

TEST_F(ProjectRelief, VerticalScalesAboutItsCentre) {
    fill(4);
    // Height 4 beats width 2: eye at 4 * 1.1 + 1 = 5.4, factor for z = -3.4 is 0.5.
    const float points[4][3] = {{1, 0, 2}, {1, 2, -2}, {-3.4f, 0, 2}, {-3.4f, 2, -2}};
    for (std::int32_t n = 0; n < 4; ++n) {
        PointValues p;
        p.depth = points[n][0];
        p.horizontal = points[n][1];
        p.vertical = points[n][2];
        put_point(n, p);
    }
    project_relief(2, 2, 1.0, 0.0, 2.0, -2.0, 2.0);
    EXPECT_EQ(get_point(0).vertical, 2.0f);
    EXPECT_EQ(get_point(1).vertical, -2.0f);
    EXPECT_NEAR(get_point(2).vertical, 1.0f, 1e-6);
    EXPECT_NEAR(get_point(3).vertical, -1.0f, 1e-6);
    EXPECT_NEAR(get_point(2).horizontal, 0.5f, 1e-6);
    EXPECT_NEAR(get_point(3).horizontal, 1.5f, 1e-6);
}

}  // namespace
