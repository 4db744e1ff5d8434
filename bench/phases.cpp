// Every phase of a run for seed "hello", and the whole run, each on the real scratch file and
// on the in-memory file service. A phase is timed alone: the steps before it are replayed
// untimed in every iteration, so each iteration starts from exactly the state a run has there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "tests/support/file_doubles.h"
#include "platform/graphics/graphics.h"
#include "render/render.h"
#include "store/store.h"

namespace {

// The run's phases, and after them the whole run.
struct Benchmarked {
    const char* name;
    bool whole_run;
    Phase phase;
};
constexpr Benchmarked BENCHMARKED[] = {
    {"maze", false, Phase::maze},
    {"fill", false, Phase::fill},
    {"view_setup", false, Phase::view_set_up},
    {"shading", false, Phase::shading},
    {"projection", false, Phase::projection},
    {"depth_sort", false, Phase::depth_sort},
    {"picture_pass", false, Phase::picture},
    {"solution_pass", false, Phase::solution},
    {"whole_run", true, Phase::maze},
};

struct Counts {
    std::uint64_t record_at_calls, page_reads, page_writes, fill_pages, pixels, spinner_advances;
    std::int32_t attempts;
};

Counts counts_now() {
    return Counts{record_fetches(), store_state.counters.page_reads, store_state.counters.page_writes,
                  store_state.counters.fill_pages,      pixels_drawn,               spinner_advances,
                  maze_attempts};
}

// The store's counters start again at every fill, the others run on; only a maze makes attempts.
Counts counts_since(const Counts& before, const Counts& after, bool refilled, bool makes_maze) {
    Counts d{};
    d.record_at_calls = after.record_at_calls - (refilled ? 0 : before.record_at_calls);
    d.page_reads = after.page_reads - (refilled ? 0 : before.page_reads);
    d.page_writes = after.page_writes - (refilled ? 0 : before.page_writes);
    d.fill_pages = after.fill_pages - (refilled ? 0 : before.fill_pages);
    d.pixels = after.pixels - before.pixels;
    d.spinner_advances = after.spinner_advances - before.spinner_advances;
    d.attempts = makes_maze ? after.attempts : 0;
    return d;
}

bool same_counts(const Counts& a, const Counts& b) {
    return a.record_at_calls == b.record_at_calls && a.page_reads == b.page_reads &&
           a.page_writes == b.page_writes && a.fill_pages == b.fill_pages && a.pixels == b.pixels &&
           a.spinner_advances == b.spinner_advances && a.attempts == b.attempts;
}

int null_output = -1;
int pending_input = -1;

// Standard input for one run: TEXT on a fresh pipe; standard output goes nowhere.
void feed_console(const char* text) {
    if (pending_input >= 0) close(pending_input);
    int p[2];
    if (pipe(p) != 0) std::abort();
    const std::size_t n = std::strlen(text);
    if (write(p[1], text, n) != static_cast<ssize_t>(n)) std::abort();
    close(p[1]);
    pending_input = p[0];
    console_use_descriptors(pending_input, null_output);
}

// One step of the run as the driver makes it; the picture pass starts from a clear screen in
// every iteration.
bool run_step(Phase phase) {
    if (phase == Phase::picture) graphics_clear();
    return run_phase(phase);
}

int whole_run() {
    char name[] = "wendril";
    char* argv[] = {name, nullptr};
    return run_wendril(1, argv);
}

void set_counters(benchmark::State& state, const Counts& c) {
    state.counters["record_at"] = static_cast<double>(c.record_at_calls);
    state.counters["page_reads"] = static_cast<double>(c.page_reads);
    state.counters["page_writes"] = static_cast<double>(c.page_writes);
    state.counters["fill_pages"] = static_cast<double>(c.fill_pages);
    state.counters["pixels"] = static_cast<double>(c.pixels);
    state.counters["spinner"] = static_cast<double>(c.spinner_advances);
    state.counters["attempts"] = c.attempts;
}

void bench_phase(benchmark::State& state, const Benchmarked& b, FileBackend backend) {
    files_use_backend(backend);
    // A phase works on arrays of its own and the maze of seed "hello"; a whole run makes its own.
    const bool maze = !b.whole_run && b.phase == Phase::maze;
    if (!b.whole_run) {
        set_up_run_values();
        if (!allocate_run_work_arrays()) {
            state.SkipWithError("out of memory");
            return;
        }
        feed_console("hello\n");
        run_phase(Phase::maze);
    }
    Counts first{};
    bool have_first = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (maze) feed_console("hello\n");
        if (b.whole_run) feed_console("hello\nx");
        if (!maze && !b.whole_run) {
            for (int step = static_cast<int>(Phase::fill); step < static_cast<int>(b.phase); ++step)
                run_step(static_cast<Phase>(step));
        }
        const Counts before = counts_now();
        state.ResumeTiming();

        bool ok = true;
        if (b.whole_run) {
            ok = whole_run() == 0;
        } else {
            ok = run_step(b.phase);
        }

        state.PauseTiming();
        ok = ok && !store_failed();
        const bool refilled = b.phase == Phase::fill || b.whole_run;
        const Counts c = counts_since(before, counts_now(), refilled, maze || b.whole_run);
        if (!b.whole_run && !maze) close_scratch_file();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(store_failed() ? store_failure_reason() : "the run failed");
            break;
        }
        // Every iteration must do the same work, or the state leaked from one to the next.
        if (have_first && !same_counts(first, c)) {
            state.SkipWithError("the counts changed between iterations");
            break;
        }
        first = c;
        have_first = true;
    }
    set_counters(state, first);
    if (!b.whole_run) free_run_work_arrays();
    files_use_backend(FileBackend::disk);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

// The whole run on both backends back to back in every iteration, in turns which goes first, so
// that a machine that speeds up or slows down weighs on both alike. Its time is the pair's.
void bench_whole_run_paired(benchmark::State& state) {
    std::vector<double> disk_ms, memory_ms, ratios;
    bool disk_first = true;
    for (auto _ : state) {
        double ms[2] = {0.0, 0.0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool disk = (turn == 0) == disk_first;
            files_use_backend(disk ? FileBackend::disk : FileBackend::memory);
            feed_console("hello\nx");
            const auto start = std::chrono::steady_clock::now();
            const int status = whole_run();
            const auto end = std::chrono::steady_clock::now();
            if (status != 0) {
                state.SkipWithError("the run failed");
                files_use_backend(FileBackend::disk);
                return;
            }
            ms[disk ? 0 : 1] = std::chrono::duration<double, std::milli>(end - start).count();
        }
        disk_first = !disk_first;
        state.SetIterationTime((ms[0] + ms[1]) / 1e3);
        disk_ms.push_back(ms[0]);
        memory_ms.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    state.counters["disk_ms"] = median(disk_ms);
    state.counters["memory_ms"] = median(memory_ms);
    state.counters["disk_per_memory"] = median(ratios);
    files_use_backend(FileBackend::disk);
}

const char* file_system_name(const char* path) {
    struct statfs s;
    if (statfs(path, &s) != 0) return "unknown";
    switch (static_cast<unsigned long>(s.f_type)) {
        case 0xEF53UL: return "ext2/3/4";
        case 0x01021994UL: return "tmpfs";
        case 0x9123683EUL: return "btrfs";
        case 0x58465342UL: return "xfs";
        case 0x794C7630UL: return "overlayfs";
        default: return "other";
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The scratch file and the saved screen go to a directory of their own.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/wendril-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("wendril_bench: scratch directory");
        return 1;
    }
    benchmark::AddCustomContext("scratch_directory", pattern);
    benchmark::AddCustomContext("scratch_file_system", file_system_name(pattern.c_str()));

    setenv("WENDRIL_DISPLAY", "none", 1);
    setenv("WENDRIL_SCREEN", "screen.pbm", 1);
    if (!graphics_configure()) return 1;
    null_output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_output < 0) return 1;

    for (const Benchmarked& b : BENCHMARKED) {
        for (FileBackend backend : {FileBackend::disk, FileBackend::memory}) {
            std::string name =
                std::string(b.name) + (backend == FileBackend::disk ? "/disk" : "/memory");
            benchmark::RegisterBenchmark(name.c_str(), bench_phase, b, backend)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("whole_run_paired", bench_whole_run_paired)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (pending_input >= 0) close(pending_input);
    unlink("screen.pbm");
    if (chdir("/") == 0) rmdir(pattern.c_str());
    return 0;
}
