#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "relief/relief.h"
#include "tests/relief/record_fixture.h"

namespace {

using SortDrawList = RecordTest;

// Each record gets a key and a triple naming where it started; the unmoved fields are
// distinct so that a stray move among them would show.
void put_keys(const std::vector<float>& keys) {
    for (std::size_t n = 0; n < keys.size(); ++n) {
        PointValues p;
        p.kind = static_cast<std::uint8_t>(n % 3);
        p.shade = static_cast<std::uint8_t>(n * 7);
        p.row = static_cast<std::int16_t>(n);
        p.column = static_cast<std::int16_t>(1000 + n);
        p.depth = keys[n];
        p.horizontal = static_cast<float>(n) + 0.25f;
        p.vertical = -static_cast<float>(n);
        put_point(static_cast<std::int32_t>(n), p);
    }
}

TEST_F(SortDrawList, EqualKeysEndInTheHeapsOrder) {
    fill(6);
    put_keys({3, 1, 2, 3, 1, 2});
    const std::uint64_t spins = spinner_advances;
    sort_draw_list(6);
    EXPECT_EQ(spinner_advances - spins, 3u + 5u);
    const float keys[6] = {3, 3, 2, 2, 1, 1};
    const std::int16_t origins[6] = {0, 3, 2, 5, 4, 1};
    for (std::int32_t m = 0; m < 6; ++m) {
        const PointValues p = get_point(m);
        EXPECT_EQ(p.depth, keys[m]) << m;
        EXPECT_EQ(p.row, origins[m]) << m;
        EXPECT_EQ(p.column, 1000 + origins[m]) << m;
        EXPECT_EQ(p.kind, m % 3);
        EXPECT_EQ(p.shade, m * 7);
        EXPECT_EQ(p.horizontal, static_cast<float>(m) + 0.25f);
        EXPECT_EQ(p.vertical, -static_cast<float>(m));
    }
}

TEST_F(SortDrawList, OneRecordStaysAsItIs) {
    fill(1);
    put_keys({5});
    const std::vector<std::uint8_t> before = record_bytes(0);
    const std::uint64_t spins = spinner_advances;
    sort_draw_list(1);
    EXPECT_EQ(spinner_advances, spins);
    EXPECT_EQ(record_bytes(0), before);
}

// The whole grid's worth of records, far more than the eight pages in memory, with many
// ties and a negative zero: the triples are permuted intact and nothing else moves.
TEST_F(SortDrawList, FullStoreThroughThePager) {
    fill(dimensions.record_count);
    std::vector<float> keys(dimensions.record_count);
    std::uint32_t state = 12345;
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) {
        state = state * 1103515245u + 12345u;
        keys[n] = static_cast<float>(static_cast<int>((state >> 16) % 61) - 30) * 0.5f;
    }
    keys[17] = -0.0f;
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) {
        PointValues p;
        p.kind = static_cast<std::uint8_t>(n % 3);
        p.shade = static_cast<std::uint8_t>(n);
        p.row = static_cast<std::int16_t>(n / 222);
        p.column = static_cast<std::int16_t>(n % 222);
        p.depth = keys[n];
        p.horizontal = static_cast<float>(n);
        p.vertical = static_cast<float>(-n);
        put_point(n, p);
    }
    std::vector<std::vector<std::uint8_t>> before(dimensions.record_count);
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) before[n] = record_bytes(n);

    const std::uint64_t spins = spinner_advances;
    sort_draw_list(dimensions.record_count);
    EXPECT_EQ(spinner_advances - spins, static_cast<std::uint64_t>(dimensions.record_count / 2 +
                                                                   dimensions.record_count - 1));

    std::set<std::pair<int, int>> seen;
    double previous = 1e30;
    for (std::int32_t m = 0; m < dimensions.record_count; ++m) {
        std::vector<std::uint8_t> after = record_bytes(m);
        const PointValues p = get_point(m);
        EXPECT_LE(static_cast<double>(p.depth), previous) << m;
        previous = p.depth;
        ASSERT_GE(p.row, 0);
        ASSERT_LT(p.row, 150);
        ASSERT_GE(p.column, 0);
        ASSERT_LT(p.column, 222);
        EXPECT_TRUE(seen.insert({p.row, p.column}).second) << "twice: " << p.row << "," << p.column;
        // The key travels with its own row and column, bit for bit.
        const std::int32_t origin = p.row * 222 + p.column;
        EXPECT_EQ(float_bits(p.depth), float_bits(keys[origin])) << m;
        for (int k : {OFFSET_KIND, OFFSET_SHADE}) EXPECT_EQ(after[k], before[m][k]) << m;
        for (int k = OFFSET_HORIZONTAL; k < RECORD_SIZE; ++k) ASSERT_EQ(after[k], before[m][k]) << m;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(dimensions.record_count));
}

}  // namespace
