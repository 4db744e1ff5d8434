#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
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

// Pages as a least-recently-used list with a stamp on every fetch, the page transfers it makes
// in order (the page written, then the page read) and the fetches it saw.
struct PagingModel {
    std::list<std::int32_t> pages{7, 6, 5, 4, 3, 2, 1, 0};  // most recent first, as after the fill
    std::vector<std::pair<std::int64_t, std::int64_t>> transfers;
    std::uint64_t fetches = 0;
    void access(std::int32_t n) {
        ++fetches;
        const std::int32_t page = n / PAGE_RECORDS;
        auto it = std::find(pages.begin(), pages.end(), page);
        if (it != pages.end()) {
            pages.erase(it);
        } else {
            transfers.emplace_back(std::int64_t{pages.back()} * PAGE_BYTES, std::int64_t{page} * PAGE_BYTES);
            pages.pop_back();
        }
        pages.push_front(page);
    }
};

// The heap sort's steps on the keys alone, every fetch told to the model in its order.
void model_sort(std::vector<float> keys, PagingModel& model) {
    const std::int32_t count = static_cast<std::int32_t>(keys.size());
    std::int32_t l = count / 2, ir = count - 1;
    model.access(0);
    float t = keys[0];
    for (;;) {
        if (ir <= 0) {
            model.access(0);
            keys[0] = t;
            return;
        }
        if (l > 0) {
            --l;
            model.access(l);
            t = keys[static_cast<std::size_t>(l)];
        } else {
            model.access(ir);
            t = keys[static_cast<std::size_t>(ir)];
            model.access(0);
            keys[static_cast<std::size_t>(ir)] = keys[0];
            if (--ir <= 0) continue;
        }
        std::int32_t i = l, j = l;
        for (;;) {
            i = j;
            j = 2 * j + 1;
            if (j > ir) break;
            if (j != ir) {
                model.access(j);
                model.access(j + 1);
                if (static_cast<double>(keys[static_cast<std::size_t>(j) + 1]) < static_cast<double>(keys[static_cast<std::size_t>(j)])) ++j;
            }
            model.access(j);
            if (!(static_cast<double>(keys[static_cast<std::size_t>(j)]) < static_cast<double>(t))) break;
            model.access(i);
            keys[static_cast<std::size_t>(i)] = keys[static_cast<std::size_t>(j)];
        }
        model.access(i);
        keys[static_cast<std::size_t>(i)] = t;
    }
}

// The sort's pages go out and come in exactly as with a stamp on every fetch, from whatever the
// phase before left in the recent buffers, and the fetches after it page on as the model does.
TEST_F(SortDrawList, PagesAsAStampOnEveryFetchWould) {
    fill(dimensions.record_count);
    PagingModel model;
    std::vector<float> keys(static_cast<std::size_t>(dimensions.record_count));
    std::mt19937 random(4242);
    for (std::int32_t n = 0; n < dimensions.record_count; ++n) {
        // Few distinct keys, so that ties steer the sift as they do in a relief.
        keys[static_cast<std::size_t>(n)] = static_cast<float>(static_cast<int>(random() % 41) - 20) * 0.25f;
        model.access(n);
        write_depth(record_at(n), keys[static_cast<std::size_t>(n)]);
    }
    // Pages in the recent buffers and out of order before the sort starts.
    for (std::int32_t n : {12 * PAGE_RECORDS + 5, 3 * PAGE_RECORDS, 12 * PAGE_RECORDS + 9, 17 * PAGE_RECORDS}) {
        model.access(n);
        record_at(n);
    }
    const std::uint64_t fetches_before = record_fetches();
    const std::uint64_t model_before = model.fetches;
    model.transfers.clear();
    files_trace_transfers(true);
    sort_draw_list(dimensions.record_count);
    model_sort(keys, model);
    EXPECT_EQ(record_fetches() - fetches_before, model.fetches - model_before);
    // The two pages the sort used last become the two least recent, and the next misses
    // choose between them: the older of the two must go first.
    const std::vector<std::int32_t> resident(model.pages.begin(), model.pages.end());
    for (std::size_t k = 2; k < resident.size(); ++k) {
        model.access(resident[k] * PAGE_RECORDS);
        record_at(resident[k] * PAGE_RECORDS);
    }
    for (std::int32_t page = 0, misses = 0; misses < 2; ++page) {
        if (std::find(resident.begin(), resident.end(), page) != resident.end()) continue;
        model.access(page * PAGE_RECORDS);
        record_at(page * PAGE_RECORDS);
        ++misses;
    }
    // Then single fetches, as the renderer's walk makes them, all over the file.
    for (int k = 0; k < 3000; ++k) {
        const std::int32_t n = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(dimensions.record_count));
        model.access(n);
        record_at(n);
    }
    files_trace_transfers(false);
    const std::vector<FileTransfer>& got = file_transfers();
    ASSERT_GT(model.transfers.size(), 400u);
    ASSERT_EQ(got.size(), 2 * model.transfers.size());
    for (std::size_t k = 0; k < model.transfers.size(); ++k) {
        SCOPED_TRACE("replacement " + std::to_string(k));
        EXPECT_TRUE(got[2 * k].write);
        EXPECT_FALSE(got[2 * k + 1].write);
        ASSERT_EQ(got[2 * k].offset, model.transfers[k].first);
        ASSERT_EQ(got[2 * k + 1].offset, model.transfers[k].second);
    }
}

}  // namespace
