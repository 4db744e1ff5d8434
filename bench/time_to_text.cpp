// time_to_text RUNS TEXT COMMAND [ARGS...]
// Starts COMMAND RUNS times and prints the median time in milliseconds from the start until
// TEXT has appeared on its standard output; the command is then stopped with SIGTERM. Its
// standard input is a pipe held open, so a program that reads after TEXT waits there.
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

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: time_to_text RUNS TEXT COMMAND [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string text = argv[2];
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) {
        const double t = one_run(text, argv + 3);
        if (t < 0.0) {
            std::fprintf(stderr, "time_to_text: \"%s\" never appeared\n", text.c_str());
            return 1;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    const std::size_t mid = times.size() / 2;
    const double median = times.size() % 2 == 1 ? times[mid] : (times[mid - 1] + times[mid]) / 2.0;
    std::printf("%.3f\n", median);
    return 0;
}
