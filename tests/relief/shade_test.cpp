/*
 * Checks how relief quads are shaded from their normals and a light direction, first on single
 * quads with worked shades, then on a whole grid. A test fills the record store, places the points
 * through the view set-up or by hand with put_point, and only then calls shade_surface, which
 * works on those stored points and leaves its result in their shade byte. The two parameterised
 * suites use a 2 x 2 grid, whose one quad must give its shade to all four points.
 */
#include <gtest/gtest.h>

#include "relief/relief.h"
#include "tests/relief/record_fixture.h"

namespace {

class ShadeSurface : public RecordTest {
protected:
    // Both start at -1, which no test expects, so a call that left the range unset would fail.
    std::int32_t low = -1, high = -1;
};

struct ReliefCase {
    const char* what;
    bool walls[2][2];  // raster rows 0..1, columns 0..1
    std::uint8_t shade;
};

// The numbers fit (1 + cosine) / 2 * 249, rounded. A level surface seen from 30 degrees up has the
// normal (0.5, 0, 0.866); against the unit light (0.474, -0.316, 0.822) the cosine is 0.949,
// giving 242.6 and so 243. A side turned to the far rows has a normal with negative depth and is
// hidden whatever the light.
const ReliefCase RELIEF_CASES[] = {
    {"level floor", {{false, false}, {false, false}}, 243},
    {"level wall top", {{true, true}, {true, true}}, 243},
    {"wall side facing the far rows", {{false, false}, {true, true}}, SHADE_HIDDEN},
    {"wall side facing the viewer", {{true, true}, {false, false}}, 130},
    {"rising to the right", {{false, true}, {false, true}}, 170},
    {"falling to the right", {{true, false}, {true, false}}, 91},
};

class ShadeSurfaceOfARelief : public ShadeSurface,
                              public ::testing::WithParamInterface<ReliefCase> {};

// One quad seen by the driver's view: a 2 x 2 grid over raster points (0..1, 0..1). Each of
// its four points starts the same quad through a different case of the corner table.
TEST_P(ShadeSurfaceOfARelief, WorkedExamplesOfTheDriverView) {
    const ReliefCase& c = GetParam();
    // The raster has to be written before set_up_view, which takes the heights of the four points
    // from it.
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) run_state.wall_raster[r][k] = c.walls[r][k] ? 'W' : ' ';
    fill(4);
    double extremes[5];
    double light[3] = {LIGHT_DIRECTION[0], LIGHT_DIRECTION[1], LIGHT_DIRECTION[2]};
    set_up_view(0.0, 1.0, 0.0, 1.0, 2, 2, VIEW_AZIMUTH, VIEW_ELEVATION, &extremes[0], &extremes[1],
                &extremes[2], &extremes[3], &extremes[4], light);
    const std::uint64_t spins = spinner_advances;
    shade_surface(2, 2, light, 4, &low, &high);
    // The spinner moves once for each grid row, the last one included.
    EXPECT_EQ(spinner_advances - spins, 2u);
    for (std::int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(get_point(n).shade, c.shade) << c.what << " point " << n;
    // A hidden point does not enter the range, so with nothing else on the grid low and high keep
    // their starting values, 249 and 0.
    if (c.shade == SHADE_HIDDEN) {
        EXPECT_EQ(low, 249) << c.what;
        EXPECT_EQ(high, 0) << c.what;
    } else {
        EXPECT_EQ(low, c.shade) << c.what;
        EXPECT_EQ(high, c.shade) << c.what;
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, ShadeSurfaceOfARelief, ::testing::ValuesIn(RELIEF_CASES),
                         name_of_case<ReliefCase>);

// Records of a 2 x 2 grid: depth, horizontal and vertical of points (0,0), (0,1), (1,0), (1,1).
struct NormalCase {
    const char* what;
    float points[4][3];
    double light[3];
    std::uint8_t shade;
    // The range expected back; low above high means that no point was given a visible shade.
    std::int32_t low, high;
};

// The normal follows from the quad's diagonals: in the first case (0, 1, -1) and (0, 1, 1) have
// the cross product (2, 0, 0). Cosines 1, 0 and -1 give 249, 125 and 0. The quad without extent
// has a zero normal and so no cosine; it gets 0, not 125, and that 0 does count in the range.
const NormalCase NORMAL_CASES[] = {
    // The quad stands across the depth axis, facing the viewer: the normal is (2, 0, 0).
    {"parallel to the light", {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, -1}}, {1, 0, 0}, 249, 249, 249},
    {"opposite to the light", {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, -1}}, {-1, 0, 0}, 0, 0, 0},
    {"square to the light", {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, -1}}, {0, 0, 1}, 125, 125, 125},
    // Lying in the depth-horizontal plane the normal has no depth part: shaded, not hidden.
    {"no depth component", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 1}, 249, 249, 249},
    {"facing away", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, {1, 0, 0}, SHADE_HIDDEN, 249, 0},
    {"no extent", {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}}, {1, 0, 0}, 0, 0, 0},
};

class ShadeSurfaceOfAQuad : public ShadeSurface,
                            public ::testing::WithParamInterface<NormalCase> {};

TEST_P(ShadeSurfaceOfAQuad, NormalsAgainstTheLight) {
    const NormalCase& c = GetParam();
    fill(4);
    for (std::int32_t n = 0; n < 4; ++n) {
        PointValues p;
        // None of the numeric cases expects 77, so a point that was passed over shows up there.
        p.shade = 77;
        p.depth = c.points[n][0];
        p.horizontal = c.points[n][1];
        p.vertical = c.points[n][2];
        put_point(n, p);
    }
    shade_surface(2, 2, c.light, 4, &low, &high);
    for (std::int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(get_point(n).shade, c.shade) << c.what << " point " << n;
    EXPECT_EQ(low, c.low) << c.what;
    EXPECT_EQ(high, c.high) << c.what;
}
INSTANTIATE_TEST_SUITE_P(Cases, ShadeSurfaceOfAQuad, ::testing::ValuesIn(NORMAL_CASES),
                         name_of_case<NormalCase>);

// A larger relief through the pager: only the shade byte changes, and the quads of the last
// row and column repeat the shades of the quads they end.
TEST_F(ShadeSurface, FullGridWritesOnlyShades) {
    // Wall patches 3 rows by 5 columns among floor give level tops as well as sides facing every
    // way, so hidden and visible quads both occur.
    for (int r = 0; r < dimensions.raster_rows; ++r)
        for (int k = 0; k < dimensions.raster_columns; ++k)
            run_state.wall_raster[r][k] = ((r / 3 + k / 5) % 3 == 0) ? 'W' : ' ';
    fill(dimensions.record_count);
    run_phase(Phase::view_set_up);
    std::vector<std::vector<std::uint8_t>> before(dimensions.record_count);
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) before[n] = record_bytes(n);

    // The counter is read right around the call because record_bytes fetches records too and would
    // add to it.
    const std::uint64_t fetches = record_fetches();
    shade_surface(dimensions.grid_rows, dimensions.grid_columns, run_state.light_direction,
                  dimensions.record_count, &low, &high);
    EXPECT_EQ(record_fetches() - fetches, 5u * dimensions.record_count);

    int seen[256] = {};
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) {
        std::vector<std::uint8_t> after = record_bytes(n);
        ++seen[after[OFFSET_SHADE]];
        // The view set-up leaves the shade at 0, so clearing it here makes the record equal to its
        // copy unless another byte changed.
        after[OFFSET_SHADE] = 0;
        ASSERT_EQ(after, before[n]) << "record " << n;
    }
    EXPECT_GT(seen[SHADE_HIDDEN], 0);
    EXPECT_GT(seen[243], 0);
    // Shades run from 0 to 249; anything above is left out of the comparison with low and high.
    for (int s = 0; s < 250; ++s) {
        if (seen[s] == 0) continue;
        EXPECT_GE(s, low);
        EXPECT_LE(s, high);
    }
    EXPECT_GT(seen[low], 0);
    EXPECT_GT(seen[high], 0);
    // The grid has 222 columns, so i * 222 + 221 is the last point of row i. No quad starts there,
    // and it repeats its left neighbour. The last row is left out because it repeats the row above
    // instead.
    for (std::int16_t i = 0; i + 1 < dimensions.grid_rows; ++i) {
        EXPECT_EQ(get_point(i * 222 + 221).shade, get_point(i * 222 + 220).shade) << "row " << i;
    }
    for (std::int16_t j = 0; j + 1 < dimensions.grid_columns; ++j) {
        EXPECT_EQ(get_point(149 * 222 + j).shade, get_point(148 * 222 + j).shade) << "column " << j;
    }
    // The last corner starts no quad in either direction and takes the shade of the quad
    // diagonally before it.
    EXPECT_EQ(get_point(149 * 222 + 221).shade, get_point(148 * 222 + 220).shade);
}

}  // namespace
