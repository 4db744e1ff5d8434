// The paged record store: layout, fill, paging against a plain LRU model, its invariants, faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <sys/stat.h>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "tests/support/file_doubles.h"
#include "store/store.h"
#include "tests/support/support.h"

namespace {
constexpr std::int32_t RECORDS = 33300;

// The store's buffers in a fixture, on disk in a temporary directory or in memory.
struct StoreFixture : ::testing::TestWithParam<FileBackend> {
    TempDirectory dir;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<std::uint8_t*> table;
    void SetUp() override {
        files_use_backend(GetParam());
        blocks.assign(PAGE_BUFFERS, std::vector<std::uint8_t>(PAGE_BYTES, 0xAB));
        for (auto& b : blocks) table.push_back(b.data());
        store_state.page_buffers = table.data();
    }
    void TearDown() override {
        close_scratch_file();
        files_inject_fault(FileFault::none, 0);
        files_use_backend(FileBackend::disk);
        store_state.page_buffers = nullptr;
    }
};

// Pages as a least-recently-used list: a different way of saying which page goes out.
struct LruModel {
    std::list<std::int32_t> pages;  // most recent first
    std::uint64_t misses = 0;
    // After the fill, page 7 is the most recent and page 0 the least.
    LruModel() : pages{7, 6, 5, 4, 3, 2, 1, 0} {}
    void access(std::int32_t n) {
        std::int32_t page = n / PAGE_RECORDS;
        auto it = std::find(pages.begin(), pages.end(), page);
        if (it != pages.end()) pages.erase(it);
        else {
            ++misses;
            pages.pop_back();
        }
        pages.push_front(page);
    }
};
}  // namespace

TEST(RecordLayout, FieldsAreLittleEndianAtTheirOffsets) {
    std::uint8_t r[RECORD_SIZE] = {};
    write_kind(r, 2);
    write_shade(r, 251);
    write_row(r, -2);
    write_column(r, 0x1234);
    write_depth(r, 1.0f);
    write_horizontal(r, -2.5f);
    write_vertical(r, 0.5f);
    const std::uint8_t want[RECORD_SIZE] = {2, 251, 0xFE, 0xFF, 0x34, 0x12, 0, 0, 0x80, 0x3F,
                                            0, 0, 0x20, 0xC0, 0, 0, 0, 0x3F};
    EXPECT_TRUE(std::equal(r, r + RECORD_SIZE, want));
    EXPECT_EQ(read_row(r), -2);
    EXPECT_EQ(read_column(r), 0x1234);
    EXPECT_EQ(read_horizontal(r), -2.5f);
}

TEST_P(StoreFixture, FillWritesWholePagesAndLeavesPagesZeroToSevenInTheBuffers) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    EXPECT_EQ(store_state.counters.fill_pages, 19u);
    EXPECT_EQ(store_state.access_clock, 8);
    EXPECT_EQ(store_state.pages_in_memory, 8);
    for (int i = 0; i < PAGE_BUFFERS; ++i) {
        EXPECT_EQ(store_state.page_first_record[i], i * PAGE_RECORDS);
        EXPECT_EQ(store_state.page_last_use[i], i + 1);
        EXPECT_TRUE(std::all_of(blocks[static_cast<std::size_t>(i)].begin(), blocks[static_cast<std::size_t>(i)].end(), [](std::uint8_t b) { return b == 0; }));
    }
    if (GetParam() == FileBackend::disk) {
        struct stat st;
        ASSERT_EQ(stat(SCRATCH_FILE_NAME, &st), 0);
        EXPECT_EQ(st.st_size, 19 * PAGE_BYTES);
    }
    // Every record of pages 0 to 7 without any file access.
    for (std::int32_t n = 0; n < 8 * PAGE_RECORDS; n += 7) record_at(n);
    EXPECT_EQ(store_state.counters.page_reads, 0u);
    EXPECT_EQ(store_state.counters.page_writes, 0u);
}

TEST_P(StoreFixture, TheFirstMissReplacesBufferZeroAndTheLastRecordIsEntry539OfPage18) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    std::uint8_t* last = record_at(RECORDS - 1);
    EXPECT_EQ(store_state.page_first_record[0], 18 * PAGE_RECORDS);
    EXPECT_EQ(last, store_state.page_buffers[0] + 539 * RECORD_SIZE);
    EXPECT_EQ(store_state.counters.page_writes, 1u);
    EXPECT_EQ(store_state.counters.page_reads, 1u);
}

TEST_P(StoreFixture, AChangedPageComesBackWithItsChanges) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    write_depth(record_at(5), 3.25f);
    write_row(record_at(5), 77);
    // Touch nine other pages so that page 0 goes out and comes back.
    for (int page = 9; page <= 17; ++page) record_at(page * PAGE_RECORDS);
    EXPECT_NE(store_state.page_first_record[0], 0);
    std::uint8_t* r = record_at(5);
    EXPECT_EQ(read_depth(r), 3.25f);
    EXPECT_EQ(read_row(r), 77);
}

TEST_P(StoreFixture, PagingMatchesALeastRecentlyUsedModelAndKeepsEveryValue) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    LruModel model;
    std::mt19937 random(12345);
    std::vector<std::int32_t> written(RECORDS, 0);
    std::uniform_int_distribution<std::int32_t> any(0, RECORDS - 1);
    std::int32_t n = 0;
    for (int step = 0; step < 60000; ++step) {
        // Mostly local walks, sometimes a jump: the mix the relief phases make.
        n = (step % 50 == 0) ? any(random) : std::clamp(n + static_cast<std::int32_t>(random() % 445) - 222, 0, RECORDS - 1);
        model.access(n);
        std::uint8_t* r = record_at(n);
        ASSERT_EQ(read_column(r), static_cast<std::int16_t>(written[static_cast<std::size_t>(n)] & 0x7FFF)) << "record " << n;
        written[static_cast<std::size_t>(n)] = step;
        write_column(r, static_cast<std::int16_t>(step & 0x7FFF));
        if (step % 97 == 0) {
            ASSERT_TRUE(store_invariants_hold()) << "step " << step;
        }
    }
    EXPECT_TRUE(store_invariants_hold());
    EXPECT_EQ(store_state.counters.page_reads, model.misses);
    EXPECT_EQ(store_state.counters.page_writes, model.misses);
}

// The pages in the buffers, in buffer order, as the model has them: the same set at every step.
std::vector<std::int32_t> pages_in_buffers() {
    std::vector<std::int32_t> pages;
    for (int i = 0; i < store_state.pages_in_memory; ++i) pages.push_back(store_state.page_first_record[i] / PAGE_RECORDS);
    std::sort(pages.begin(), pages.end());
    return pages;
}
std::vector<std::int32_t> sorted(const std::list<std::int32_t>& pages) {
    std::vector<std::int32_t> v(pages.begin(), pages.end());
    std::sort(v.begin(), v.end());
    return v;
}

// Walks keep the two recent buffers to themselves and stamp them only when a fetch goes
// elsewhere: whatever mix of walks, single fetches, fetches in the buffer of the fetch before
// and pages the walks go back and forth between, the same pages go out as with a stamp on every
// fetch, at every step, and every fetch is counted.
TEST_P(StoreFixture, WalksPageAsALeastRecentlyUsedListWouldAtEveryStep) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    LruModel model;
    std::mt19937 random(2026);
    std::vector<std::int32_t> written(RECORDS, 0);
    const std::int32_t pages = RECORDS / PAGE_RECORDS + 1;
    std::uint64_t fetches = 0;
    RecordWalk walk = walk_begin();
    bool walking = true;
    for (int step = 0; step < 40000; ++step) {
        // Patterns of the phases: two pages in turns with a third now and then (the sort's
        // parent and children), a row and the next (shading), single jumps.
        const std::int32_t a = static_cast<std::int32_t>(random() % pages);
        const std::int32_t b = static_cast<std::int32_t>(random() % pages);
        const int pattern = static_cast<int>(random() % 4);
        std::vector<std::int32_t> records;
        for (int k = 0; k < 6; ++k) {
            const std::int32_t page = pattern == 0 ? (k % 2 == 0 ? a : b) : pattern == 1 ? (k == 5 ? b : a) : pattern == 2 ? a : static_cast<std::int32_t>(random() % pages);
            const std::int32_t n = std::min(page * PAGE_RECORDS + static_cast<std::int32_t>(random() % PAGE_RECORDS), RECORDS - 1);
            records.push_back(n);
        }
        for (std::int32_t n : records) {
            if (random() % 50 == 0) {
                // A walk ends and single fetches follow, or a new walk starts.
                if (walking) walk_end(walk);
                else walk = walk_begin();
                walking = !walking;
            }
            model.access(n);
            std::uint32_t entry = 0;
            std::uint8_t* r = walking ? walk_record(walk, n, entry) : record_at(n);
            ++fetches;
            if (walking) {
                ASSERT_EQ(entry, static_cast<std::uint32_t>(n % PAGE_RECORDS));
            }
            ASSERT_EQ(read_column(r), static_cast<std::int16_t>(written[static_cast<std::size_t>(n)] & 0x7FFF)) << "record " << n;
            written[static_cast<std::size_t>(n)] = step;
            write_column(r, static_cast<std::int16_t>(step & 0x7FFF));
            // The next record of the same page, without asking the store.
            if (walking && entry + 1 < PAGE_RECORDS && n + 1 < RECORDS && random() % 3 == 0) {
                model.access(n + 1);
                const std::uint8_t* next = walk_same_buffer(walk, r + RECORD_SIZE);
                ++fetches;
                ASSERT_EQ(read_column(next), static_cast<std::int16_t>(written[static_cast<std::size_t>(n + 1)] & 0x7FFF));
            }
            ASSERT_EQ(pages_in_buffers(), sorted(model.pages)) << "step " << step;
            if (!walking) {
                ASSERT_TRUE(store_invariants_hold()) << "step " << step;
            }
        }
    }
    if (walking) walk_end(walk);
    EXPECT_EQ(store_state.counters.page_reads, model.misses);
    EXPECT_EQ(store_state.counters.page_writes, model.misses);
    EXPECT_EQ(record_fetches(), fetches);
}

TEST_P(StoreFixture, AnAddressStaysValidForSevenFurtherCalls) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    // Each call on a different page: the worst case for the promise.
    std::uint8_t* held = record_at(10 * PAGE_RECORDS);
    write_row(held, 1234);
    for (int k = 1; k <= 7; ++k) record_at((10 + k) * PAGE_RECORDS);
    EXPECT_EQ(read_row(held), 1234);
    EXPECT_EQ(held, record_at(10 * PAGE_RECORDS));
}

TEST_P(StoreFixture, AShortWriteEndsTheFillAtOnce) {
    for (long at : {1L, 5L}) {
        files_inject_fault(FileFault::short_write, at);
        EXPECT_EQ(fill_scratch_file(RECORDS), FillResult::no_disk_space) << at;
        EXPECT_EQ(store_state.counters.fill_pages, static_cast<std::uint64_t>(at));
        close_scratch_file();
    }
}

TEST_P(StoreFixture, PagingFailuresAreRememberedWithAReason) {
    struct Case {
        FileFault fault;
        const char* reason;
    };
    for (Case c : {Case{FileFault::write_error, "writing WENDRIL.MEM failed"},
                   Case{FileFault::read_error, "reading WENDRIL.MEM failed"},
                   Case{FileFault::seek_error, "seeking in WENDRIL.MEM failed"},
                   Case{FileFault::short_write, "not enough disk space."}}) {
        ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
        EXPECT_FALSE(store_failed());
        files_inject_fault(c.fault, 1);
        record_at(RECORDS - 1);
        EXPECT_TRUE(store_failed());
        EXPECT_NE(std::string(store_failure_reason()).find(c.reason), std::string::npos) << store_failure_reason();
        close_scratch_file();
    }
}

TEST_P(StoreFixture, ClosingDeletesTheScratchFile) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    close_scratch_file();
    EXPECT_FALSE(file_exists(SCRATCH_FILE_NAME));
}

// Each invariant broken on its own after a fill, the rest left whole: the check sees every one.
TEST_P(StoreFixture, EachBrokenInvariantIsSeen) {
    ASSERT_EQ(fill_scratch_file(RECORDS), FillResult::success);
    record_at(RECORDS - 1);  // a miss: buffer 0 holds page 18
    ASSERT_TRUE(store_invariants_hold());
    struct Case {
        const char* name;
        void (*breaks)(StoreState&);
    };
    const Case cases[] = {
        {"1: more buffers than there are", [](StoreState& s) { s.pages_in_memory = PAGE_BUFFERS + 1; }},
        {"1: a buffer off a page's start", [](StoreState& s) { s.page_first_record[3] += 1; }},
        {"2: a page in a buffer that holds another", [](StoreState& s) { s.buffer_of_page[10] = 2; }},
        {"2: a page in a buffer not in the table", [](StoreState& s) { s.buffer_of_page[5] = -1; }},
        {"3: a place off its buffer", [](StoreState& s) { s.place_of_page[1].origin += RECORD_SIZE; }},
        {"3: a place for a page in no buffer", [](StoreState& s) { s.place_of_page[11] = s.place_of_page[1]; }},
        {"4: two buffers of one stamp", [](StoreState& s) { s.page_last_use[2] = s.page_last_use[1]; }},
        {"4: a stamp beyond the clock", [](StoreState& s) { s.page_last_use[4] = s.access_clock + 1; }},
        {"5: both slots on one buffer", [](StoreState& s) { s.recent_buffers.b_first = s.recent_buffers.a_first; s.recent_buffers.b_records = s.recent_buffers.a_records; }},
        {"5: a slot's records of another buffer", [](StoreState& s) { s.recent_buffers.a_records = s.page_buffers[s.recent_buffers.a_first == s.page_first_record[6] ? 7 : 6]; }},
        {"5: an empty slot with eight buffers", [](StoreState& s) { s.recent_buffers.b_first = NO_BUFFER_FIRST; }},
    };
    for (const Case& c : cases) {
        const StoreState whole = store_state;
        const std::vector<std::int8_t> pages(store_state.buffer_of_page, store_state.buffer_of_page + 20);
        const std::vector<RecordPlace> places(store_state.place_of_page, store_state.place_of_page + 20);
        c.breaks(store_state);
        EXPECT_FALSE(store_invariants_hold()) << c.name;
        store_state = whole;
        std::copy(pages.begin(), pages.end(), store_state.buffer_of_page);
        std::copy(places.begin(), places.end(), store_state.place_of_page);
        ASSERT_TRUE(store_invariants_hold()) << "after " << c.name;
    }
}

// A whole run of seed "hello" on the store, its invariants checked after every phase.
TEST(StoreInvariants, HoldAfterEveryPhaseOfARun) {
    TempDirectory dir;
    files_use_backend(FileBackend::disk);
    setenv("WENDRIL_DISPLAY", "none", 1);
    setenv("WENDRIL_SCREEN", "screen.pbm", 1);
    graphics_configure();
    {
        WorkArrays arrays;
        {
            ScriptedConsole console("hello\n");
            run_phase(Phase::maze);
        }
        ASSERT_EQ(maze_attempts, 22);
        ASSERT_TRUE(run_phase(Phase::fill));
        EXPECT_TRUE(store_invariants_hold()) << "after the fill";
        for (Phase phase : RELIEF_PHASES) {
            run_phase(phase);
            EXPECT_TRUE(store_invariants_hold()) << "after phase " << static_cast<int>(phase);
        }
        graphics_clear();
        for (Phase phase : {Phase::picture, Phase::solution}) {
            run_phase(phase);
            EXPECT_TRUE(store_invariants_hold()) << "after phase " << static_cast<int>(phase);
        }
        EXPECT_GT(store_state.counters.page_writes, 0u);  // the run paged: the check saw replacements
        close_scratch_file();
    }
    unsetenv("WENDRIL_DISPLAY");
    unsetenv("WENDRIL_SCREEN");
    graphics_configure();
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreFixture, ::testing::Values(FileBackend::disk, FileBackend::memory),
                         [](const auto& info) { return info.param == FileBackend::disk ? "Disk" : "Memory"; });
