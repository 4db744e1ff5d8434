// Work arrays: every block or none, released in the fixed order on every path.
#include <gtest/gtest.h>

#include <map>

#include "driver/driver.h"
#include "platform/system/memory.h"
#include "store/store.h"
#include "tests/support/support.h"

namespace {
// Block sizes in the order they are requested: a name for each, to describe the releases.
struct Block {
    std::string name;
    std::size_t bytes;
};

std::vector<Block> expected_requests() {
    std::vector<Block> b;
    b.push_back({"cell table", 37 * sizeof(char*)});
    for (int k = 0; k < 37; ++k) b.push_back({"cell row " + std::to_string(k), 55});
    b.push_back({"raster table", 148 * sizeof(char*)});
    for (int k = 0; k < 148; ++k) b.push_back({"raster row " + std::to_string(k), 220});
    b.push_back({"path stack", 333});
    b.push_back({"buffer table", 8 * sizeof(void*)});
    for (int k = 0; k < 8; ++k) b.push_back({"buffer " + std::to_string(k), 32760});
    return b;
}

// The release order when request FAILED (0-based) is the first to fail.
std::vector<std::string> expected_releases(int failed) {
    std::vector<Block> all = expected_requests();
    auto group_of = [](const std::string& n) { return n.substr(0, n.find_first_of(" ")); };
    std::vector<std::string> out;
    // The run in which the failure happened, last obtained first, then its table.
    std::string g = group_of(all[static_cast<std::size_t>(failed)].name);
    int start = failed;
    while (start > 0 && group_of(all[static_cast<std::size_t>(start) - 1].name) == g) --start;
    if (g != "path") {
        for (int k = failed - 1; k >= start; --k) out.push_back(all[static_cast<std::size_t>(k)].name);
    }
    // Completed arrays in reverse order of allocation, rows ascending, table last.
    std::vector<std::pair<int, int>> arrays = {{0, 38}, {38, 187}, {187, 188}, {188, 197}};
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) {
        if (it->second > start) continue;
        if (it->second - it->first == 1) {
            out.push_back(all[static_cast<std::size_t>(it->first)].name);
            continue;
        }
        for (int k = it->first + 1; k < it->second; ++k) out.push_back(all[static_cast<std::size_t>(k)].name);
        out.push_back(all[static_cast<std::size_t>(it->first)].name);
    }
    return out;
}

std::vector<std::string> traced_releases(const std::vector<Block>& names) {
    std::map<void*, std::string> named;
    std::vector<std::string> released;
    std::size_t next = 0;
    for (const MemoryEvent& e : memory_events()) {
        if (e.obtained) {
            named[e.block] = next < names.size() ? names[next].name : "?";
            ++next;
        } else {
            released.push_back(named.count(e.block) ? named[e.block] : "unknown");
            named.erase(e.block);
        }
    }
    EXPECT_TRUE(named.empty()) << named.size() << " blocks still held";
    return released;
}

int16_t allocate() {
    dimensions = derive_dimensions();
    return allocate_work_arrays(&run_state.cell_grid, dimensions.cell_columns, dimensions.cell_rows,
                                &run_state.wall_raster, dimensions.raster_columns,
                                dimensions.raster_rows, &run_state.path_stack,
                                dimensions.cell_count, &store_state.page_buffers, PAGE_BUFFERS, PAGE_RECORDS);
}
}  // namespace

TEST(Dimensions, AreDerivedAsTheRunNeedsThem) {
    const Dimensions d = derive_dimensions();
    EXPECT_EQ(d.hex_rows, 9);
    EXPECT_EQ(d.cell_count, 111);
    EXPECT_EQ(d.cell_rows, 37);
    EXPECT_EQ(d.last_cell_row, 36);
    EXPECT_EQ(d.raster_rows, 148);
    EXPECT_EQ(d.last_raster_row, 147);
    EXPECT_EQ(d.grid_rows, 150);
    EXPECT_EQ(d.grid_columns, 222);
    EXPECT_EQ(d.record_count, 33300);
}

TEST(WorkArrays, AreObtainedInOrderAndReleasedInOrder) {
    memory_trace(true);
    ASSERT_EQ(allocate(), 1);
    free_work_arrays(&run_state.cell_grid, dimensions.cell_rows, &run_state.wall_raster,
                     dimensions.raster_rows, &run_state.path_stack, dimensions.cell_count,
                     &store_state.page_buffers, PAGE_BUFFERS);
    memory_trace(false);
    std::vector<Block> requests = expected_requests();
    std::vector<std::string> obtained_sizes;
    std::size_t k = 0;
    for (const MemoryEvent& e : memory_events()) {
        if (!e.obtained) continue;
        ASSERT_LT(k, requests.size());
        EXPECT_EQ(e.bytes, requests[k].bytes) << requests[k].name;
        ++k;
    }
    EXPECT_EQ(k, requests.size());
    std::vector<std::string> want;
    for (const char* group : {"buffer", "buffer table", "path stack", "raster", "raster table", "cell", "cell table"}) {
        std::string g = group;
        if (g == "buffer") for (int i = 0; i < 8; ++i) want.push_back("buffer " + std::to_string(i));
        else if (g == "raster") for (int i = 0; i < 148; ++i) want.push_back("raster row " + std::to_string(i));
        else if (g == "cell") for (int i = 0; i < 37; ++i) want.push_back("cell row " + std::to_string(i));
        else want.push_back(g);
    }
    EXPECT_EQ(traced_releases(requests), want);
}

TEST(WorkArrays, AFailureAtAnyBlockReleasesEverythingAlreadyObtainedInTheFixedOrder) {
    std::vector<Block> requests = expected_requests();
    for (int failed = 0; failed < static_cast<int>(requests.size()); ++failed) {
        SCOPED_TRACE("failure at " + requests[static_cast<std::size_t>(failed)].name);
        memory_trace(true);
        memory_fail_request(failed + 1);
        EXPECT_EQ(allocate(), 0);
        memory_fail_request(0);
        memory_trace(false);
        EXPECT_EQ(traced_releases(requests), expected_releases(failed));
    }
}

TEST(WorkArrays, TheTableOfReleasesHoldsForItsNamedCases) {
    // Spot checks of the general rule above against cases written out by hand.
    EXPECT_TRUE(expected_releases(0).empty());
    EXPECT_EQ(expected_releases(1), std::vector<std::string>{"cell table"});
    std::vector<std::string> last = expected_releases(196);
    ASSERT_EQ(last.size(), 7u + 1 + 1 + 148 + 1 + 37 + 1);
    EXPECT_EQ(last.front(), "buffer 6");
    EXPECT_EQ(last[6], "buffer 0");
    EXPECT_EQ(last[7], "buffer table");
    EXPECT_EQ(last[8], "path stack");
    EXPECT_EQ(last[9], "raster row 0");
    EXPECT_EQ(last.back(), "cell table");
}

TEST(WorkArrays, OutOfMemoryEndsTheRunWithItsMessage) {
    for (long failed : {1L, 40L, 197L}) {
        ScriptedConsole console("hello\n");
        memory_trace(true);
        memory_fail_request(failed);
        char name[] = "wendril";
        char* argv[] = {name, nullptr};
        int status = run_wendril(1, argv);
        memory_fail_request(0);
        memory_trace(false);
        SCOPED_TRACE(failed);
        EXPECT_EQ(status, 1);
        std::string out = console.output();
        const std::string message = "\n     Fatal error:  out of memory.\n";
        ASSERT_GE(out.size(), message.size());
        EXPECT_EQ(out.substr(out.size() - message.size()), message);
        EXPECT_EQ(out.find("Random number seed"), std::string::npos);
        std::size_t held = 0;
        for (const MemoryEvent& e : memory_events()) held += e.obtained ? 1 : 0;
        std::size_t released = memory_events().size() - held;
        EXPECT_EQ(held, released);
    }
}
