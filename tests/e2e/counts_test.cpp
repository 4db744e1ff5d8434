// The work one run does for seed "hello", counted phase by phase and for the whole run, against
// the figures of an independent model of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/files/files.h"
#include "tests/support/file_doubles.h"
#include "platform/graphics/graphics.h"
#include "relief/relief.h"
#include "render/render.h"
#include "store/store.h"
#include "tests/support/support.h"

namespace {

struct Tally {
    std::uint64_t record_at_calls, page_reads, page_writes, pixels, spins;
};

Tally tally_now() {
    return Tally{record_fetches(), store_state.counters.page_reads, store_state.counters.page_writes,
                 pixels_drawn, spinner_advances};
}

Tally since(const Tally& before) {
    const Tally now = tally_now();
    return Tally{now.record_at_calls - before.record_at_calls, now.page_reads - before.page_reads,
                 now.page_writes - before.page_writes, now.pixels - before.pixels,
                 now.spins - before.spins};
}

// The model gives the depth sort's fetches rounded: 1.91 million, all phases 2.43 million.
void expect_rounded_millions(std::uint64_t value, double millions, const char* what) {
    EXPECT_GE(value, static_cast<std::uint64_t>((millions - 0.005) * 1e6)) << what;
    EXPECT_LT(value, static_cast<std::uint64_t>((millions + 0.005) * 1e6)) << what;
}

// The hidden quads, counted from the shades the surface shading left in the store.
std::int32_t hidden_quads() {
    std::int32_t hidden = 0;
    const Dimensions& d = dimensions;
    for (std::int32_t a = 0; a < d.grid_rows - 1; ++a) {
        for (std::int32_t b = 0; b < d.grid_columns - 1; ++b) {
            if (read_shade(record_at(a * d.grid_columns + b)) >= SHADE_HIDDEN) ++hidden;
        }
    }
    return hidden;
}

// Runs in a directory of its own with the screen saved there, off-screen.
struct HeadlessSettings {
    HeadlessSettings() {
        setenv("WENDRIL_DISPLAY", "none", 1);
        setenv("WENDRIL_SCREEN", "screen.pbm", 1);
        graphics_configure();
    }
    ~HeadlessSettings() {
        unsetenv("WENDRIL_DISPLAY");
        unsetenv("WENDRIL_SCREEN");
        graphics_configure();
    }
};

}  // namespace

TEST(HelloCounts, EveryPhaseDoesTheModelsWork) {
    TempDirectory dir;
    WorkArrays arrays;
    {
        ScriptedConsole console("hello\n");
        const std::uint64_t spins = spinner_advances;
        run_phase(Phase::maze);
        EXPECT_EQ(maze_attempts, 22);
        EXPECT_EQ(spinner_advances - spins, 22u);
    }
    ASSERT_TRUE(run_phase(Phase::fill));
    EXPECT_EQ(store_state.counters.fill_pages, 19u);

    // The work of each phase, in the order of a run.
    auto counted = [](Phase phase) {
        const Tally t = tally_now();
        run_phase(phase);
        return since(t);
    };
    const Tally view = counted(Phase::view_set_up);
    const Tally shading = counted(Phase::shading);
    const Tally projection = counted(Phase::projection);
    const Tally sort = counted(Phase::depth_sort);
    graphics_clear();
    const Tally picture = counted(Phase::picture);
    const Tally solution = counted(Phase::solution);

    struct Expected {
        const char* phase;
        Tally got;
        std::uint64_t record_at_calls, pixels, spins;
    };
    for (const Expected& e : {Expected{"view set-up", view, 33300, 0, 150},
                              Expected{"shading", shading, 166500, 0, 150},
                              Expected{"projection", projection, 166500, 0, 150},
                              Expected{"picture pass", picture, 155971, 183510, 0},
                              Expected{"solution pass", solution, 155971, 10695, 0}}) {
        SCOPED_TRACE(e.phase);
        EXPECT_EQ(e.got.record_at_calls, e.record_at_calls);
        EXPECT_EQ(e.got.pixels, e.pixels);
        EXPECT_EQ(e.got.spins, e.spins);
        // A replacement writes one page and reads one.
        EXPECT_EQ(e.got.page_reads, e.got.page_writes);
    }
    // The sort's fetches and the pages that go out follow from the order of its fetches.
    EXPECT_EQ(sort.spins, 49949u);
    EXPECT_EQ(sort.pixels, 0u);
    expect_rounded_millions(sort.record_at_calls, 1.91, "depth sort");
    EXPECT_EQ(sort.page_writes, 423u);
    EXPECT_EQ(sort.page_reads, 423u);
    EXPECT_EQ(view.page_writes + shading.page_writes + projection.page_writes + sort.page_writes +
                  picture.page_writes,
              467u);

    // The model rounds the picture pass to 156,000 fetches. Exactly: one for every entry, one
    // for the first corner of every entry that starts a quad, three more for every quad that
    // faces the viewer.
    const Dimensions& d = dimensions;
    const std::int32_t quads = (d.grid_rows - 1) * (d.grid_columns - 1);
    const std::int32_t facing = quads - hidden_quads();
    EXPECT_EQ(picture.record_at_calls,
              static_cast<std::uint64_t>(d.record_count + quads + 3 * facing));
    close_scratch_file();
}

TEST(HelloCounts, TheWholeRunAddsNothingToThePhases) {
    struct Case {
        const char* keys;
        bool solution;
        std::uint64_t record_at_beyond_sort, pixels;
    };
    for (const Case& c : {Case{"hello\nx", false, 33300 + 2 * 166500 + 155971, 183510},
                          Case{"hello\nS\n", true, 33300 + 2 * 166500 + 2 * 155971, 183510 + 10695}}) {
        SCOPED_TRACE(c.keys);
        TempDirectory dir;
        HeadlessSettings headless;
        files_use_backend(FileBackend::disk);
        ScriptedConsole console(c.keys);
        const std::uint64_t spins = spinner_advances;
        const std::uint64_t pixels = pixels_drawn;
        char name[] = "wendril";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(run_wendril(1, argv), 0) << console.output();
        EXPECT_EQ(maze_attempts, 22);
        EXPECT_EQ(store_state.counters.fill_pages, 19u);
        EXPECT_EQ(spinner_advances - spins, 50421u);
        EXPECT_EQ(pixels_drawn - pixels, c.pixels);
        ASSERT_GT(record_fetches(), c.record_at_beyond_sort);
        expect_rounded_millions(record_fetches() - c.record_at_beyond_sort, 1.91, "depth sort");
        EXPECT_EQ(store_state.counters.page_reads, store_state.counters.page_writes);
        if (!c.solution) {
            expect_rounded_millions(record_fetches(), 2.43, "whole run");
            EXPECT_EQ(store_state.counters.page_writes, 467u);
        }
        EXPECT_TRUE(file_exists("screen.pbm"));
        EXPECT_FALSE(file_exists(SCRATCH_FILE_NAME));
    }
}

// The pages of a whole run go out and come back at the very offsets, in the very order, of the
// recorded reference run: the same fetches in the same order replace the same pages.
TEST(HelloCounts, TheScratchFileIsPagedAsInTheRecordedRun) {
    std::ifstream recorded(WENDRIL_SOURCE_DIR "/tests/e2e/hello_page_transfers.txt");
    ASSERT_TRUE(recorded.is_open());
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
    for (std::string line; std::getline(recorded, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::int64_t out = -1, in = -1;
        fields >> out >> in;
        ASSERT_FALSE(fields.fail()) << line;
        expected.emplace_back(out, in);
    }
    ASSERT_EQ(expected.size(), 486u);

    TempDirectory dir;
    HeadlessSettings headless;
    files_use_backend(FileBackend::disk);
    ScriptedConsole console("hello\nS\n");
    char name[] = "wendril";
    char* argv[] = {name, nullptr};
    files_trace_transfers(true);
    const int status = run_wendril(1, argv);
    files_trace_transfers(false);
    ASSERT_EQ(status, 0) << console.output();

    const std::vector<FileTransfer>& got = file_transfers();
    ASSERT_EQ(got.size(), 2 * expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("replacement " + std::to_string(k));
        const FileTransfer& out = got[2 * k];
        const FileTransfer& in = got[2 * k + 1];
        EXPECT_TRUE(out.write);
        EXPECT_FALSE(in.write);
        EXPECT_EQ(out.bytes, std::size_t{PAGE_BYTES});
        EXPECT_EQ(in.bytes, std::size_t{PAGE_BYTES});
        ASSERT_EQ(out.offset, expected[k].first);
        ASSERT_EQ(in.offset, expected[k].second);
    }
}
