// time_to_text RUNS TEXT-A A [ARGS...] -- TEXT-B B [ARGS...]
// Starts the two commands in turns, A B A B ..., RUNS times each, and prints the median time in
// milliseconds from the start until each one's text has appeared on its standard output, and the
// median of the per-pair ratios A / B; each command is then stopped with SIGTERM. Standard input
// is a pipe held open, so a program that reads after its text waits there.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds until TEXT was seen, or a negative value when the command ended without it.
double one_run(const std::string& text, char** command) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1.0;
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execvp(command[0], command);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    std::string seen;
    double elapsed = -1.0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(text) != std::string::npos) {
            elapsed = now_ms() - start;
            break;
        }
    }
    kill(pid, SIGTERM);
    close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return elapsed;
}

}  // namespace

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

int main(int argc, char** argv) {
    int split = -1;
    for (int k = 3; k < argc; ++k) {
        if (std::string(argv[k]) == "--") {
            split = k;
            break;
        }
    }
    if (argc < 7 || split < 4 || split + 2 >= argc) {
        std::fprintf(stderr, "usage: time_to_text RUNS TEXT-A A [ARGS...] -- TEXT-B B [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    argv[split] = nullptr;
    const std::string text[2] = {argv[2], argv[split + 1]};
    char** command[2] = {argv + 3, argv + split + 2};
    std::vector<double> times[2], ratios;
    for (int k = 0; k < runs; ++k) {
        double t[2];
        for (int side = 0; side < 2; ++side) {
            t[side] = one_run(text[side], command[side]);
            if (t[side] < 0.0) {
                std::fprintf(stderr, "time_to_text: \"%s\" never appeared\n", text[side].c_str());
                return 1;
            }
            times[side].push_back(t[side]);
        }
        ratios.push_back(t[0] / t[1]);
    }
    std::printf("%.3f %.3f %.3f\n", median(times[0]), median(times[1]), median(ratios));
    return 0;
}
