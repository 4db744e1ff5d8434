// floor N INPUT RUN [ARGS...] -- INPUT PLAIN [ARGS...] -- INPUT PAGING [ARGS...] -- INPUT START [ARGS...]
// The floor under a run, measured in one sitting: N rounds, each running the four commands once,
// each whole process timed from fork to reaped with its INPUT file as standard input:
//   RUN     the run itself;
//   PLAIN   the same computation with the records in plain memory (no paging);
//   PAGING  the page traffic the run must do, and nothing else;
//   START   a process that starts and exits doing nothing, built as the program is (static
//           libstdc++, -O3, link-time optimisation: bench/hello_world), so that its start-up is
//           the one PLAIN and PAGING each pay.
// PLAIN and PAGING each pay a start-up and an exit that the run pays once, so
//   floor = PLAIN + PAGING - START,
// and the figure is run / floor, the median of the rounds' own ratios (rounds, not blocks: the
// machine's speed drifts, and the four commands of a round see the same moment). Each round
// starts with the next command of the four, so that none always runs first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "whole_process.h"

namespace {

constexpr int COMMANDS = 4;
const char* const NAMES[COMMANDS] = {"run", "plain", "paging", "start"};

struct Command {
    const char* input;
    char** argv;
};

// The wall time of one run of C in milliseconds, or a negative number when it did not run or
// did not succeed.
double time_once(const Command& c) {
    Sample s{};
    return run_once(c.argv, c.input, &s, "floor") ? s.ms : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Command> commands;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    int k = 2;
    while (k < argc) {
        int end = k;
        while (end < argc && std::strcmp(argv[end], "--") != 0) ++end;
        if (end - k < 2) break;
        argv[end < argc ? end : argc] = nullptr;
        commands.push_back(Command{argv[k], argv + k + 1});
        k = end + 1;
    }
    if (rounds < 1 || commands.size() != COMMANDS) {
        std::fprintf(stderr, "usage: floor N INPUT RUN [ARGS...] -- INPUT PLAIN [ARGS...] -- "
                             "INPUT PAGING [ARGS...] -- INPUT START [ARGS...]\n");
        return 2;
    }
    // One untimed round brings every program into the page cache.
    for (const Command& c : commands)
        if (time_once(c) < 0) return 1;
    std::vector<double> times[COMMANDS];
    std::vector<double> floors, per_floor, per_sum;
    for (int r = 0; r < rounds; ++r) {
        double t[COMMANDS];
        for (int step = 0; step < COMMANDS; ++step) {
            const int which = (r + step) % COMMANDS;
            t[which] = time_once(commands[static_cast<std::size_t>(which)]);
            if (t[which] < 0) return 1;
        }
        for (int c = 0; c < COMMANDS; ++c) times[c].push_back(t[c]);
        const double floor = t[1] + t[2] - t[3];
        floors.push_back(floor);
        per_floor.push_back(t[0] / floor);
        per_sum.push_back(t[0] / (t[1] + t[2]));
    }
    std::printf("rounds %d\n", rounds);
    for (int c = 0; c < COMMANDS; ++c) std::printf("%s_ms %.3f\n", NAMES[c], median(times[c]));
    std::printf("floor_ms %.3f\nrun_per_floor %.3f\nrun_per_plain_plus_paging %.3f\n",
                median(floors), median(per_floor), median(per_sum));
    return 0;
}
