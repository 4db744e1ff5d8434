// floor N INPUT RUN [ARGS...] -- INPUT PLAIN [ARGS...] -- INPUT PAGING [ARGS...] -- INPUT START [ARGS...]
// The floor under a run, measured in one sitting: N rounds, each running the four commands once,
// each whole process timed from fork to reaped with its INPUT file as standard input:
//   RUN     the run itself;
//   PLAIN   the same computation with the records in plain memory (no paging);
//   PAGING  the page traffic the run must do, and nothing else;
//   START   a process that starts and exits doing nothing.
// PLAIN and PAGING each pay a start-up and an exit that the run pays once, so
//   floor = PLAIN + PAGING - START,
// and the figure is run / floor, the median of the rounds' own ratios (rounds, not blocks: the
// machine's speed drifts, and the four commands of a round see the same moment). Each round
// starts with the next command of the four, so that none always runs first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int COMMANDS = 4;
const char* const NAMES[COMMANDS] = {"run", "plain", "paging", "start"};

struct Command {
    const char* input;
    char** argv;
};

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wall time of one run of C in milliseconds, or a negative number when it did not run.
double time_once(const Command& c) {
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        const int in = open(c.input, O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(c.argv[0], c.argv);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1.0;
    const double ms = now_ms() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "floor: %s failed (status %d)\n", c.argv[0], status);
        return -1.0;
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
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
