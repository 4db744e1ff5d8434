// The terminal picture's bytes and times: for kitty, sixels and blocks at three window sizes, the
// bytes of the picture and of the solution drawn after "S", and how long each takes over a link
// of 1 and 10 Mbit/s; then the time from Enter to the picture's last byte at a local pty, this
// build against a reference build, in turns (A B A B ...).
//   terminal_bytes WENDRIL [REFERENCE_WENDRIL] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Protocol {
    const char* name;
    const char* answer;  // to the program's questions, for cells of 8 x 16 pixels
};
const Protocol PROTOCOLS[] = {
    {"kitty", "\x1b[6;16;8t\x1b_Gi=31;OK\x1b\\\x1b[?62;22c"},
    {"sixel", "\x1b[6;16;8t\x1b[?2;0;1000;1000S\x1b[?62;4;22c"},
    {"blocks", "\x1b[6;16;8t\x1b[?62;22c"},
};
struct Size {
    int columns, rows;
};
const Size SIZES[] = {{80, 24}, {120, 40}, {200, 60}};

// The program on a pty of its own; every byte it writes is read and timed.
struct Run {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    Clock::time_point last_byte;

    Run(const std::string& program, const Size& size, const std::string& directory) {
        winsize window{static_cast<unsigned short>(size.rows), static_cast<unsigned short>(size.columns),
                       static_cast<unsigned short>(size.columns * 8), static_cast<unsigned short>(size.rows * 16)};
        pid = forkpty(&master, nullptr, nullptr, &window);
        if (pid == 0) {
            if (chdir(directory.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            setenv("WENDRIL_DISPLAY", "terminal", 1);
            setenv("WENDRIL_SCREEN", (directory + "/screen.png").c_str(), 1);
            unsetenv("TMUX");
            unsetenv("STY");
            unsetenv("COLORTERM");
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Run() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    void send(const std::string& bytes) {
        if (write(master, bytes.data(), bytes.size()) < 0) std::perror("write");
    }
    // Reads until TEXT has come after FROM (or, with TEXT empty, until QUIET_MS pass without a byte).
    bool read_until(const std::string& text, int quiet_ms, std::size_t from = 0) {
        for (;;) {
            if (!text.empty() && output.find(text, from) != std::string::npos) return true;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, text.empty() ? quiet_ms : 10000) <= 0) return text.empty();
            char buffer[65536];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;
            last_byte = Clock::now();
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

// The picture's and the solution's bytes, and the time from Enter to the picture's last byte.
struct Figures {
    bool ok = false;
    std::size_t picture = 0, solution = 0;
    double enter_to_last_byte_ms = 0;
    long png_file = 0;
};

Figures measure(const std::string& program, const Protocol& protocol, const Size& size, bool solution) {
    Figures f;
    char directory[] = "/tmp/wendril-terminal-bytes-XXXXXX";
    if (mkdtemp(directory) == nullptr) return f;
    {
        Run run(program, size, directory);
        if (!run.read_until("Random number seed?", 0)) return f;
        const auto enter = Clock::now();
        run.send("hello\r");
        if (!run.read_until("\x1b[c", 0)) return f;
        run.send(protocol.answer);
        if (!run.read_until("\x1b[?1049h", 0)) return f;
        const std::size_t start = run.output.find("\x1b[?1049h");
        run.read_until("", 400);
        f.picture = run.output.size() - start;
        f.enter_to_last_byte_ms = std::chrono::duration<double, std::milli>(run.last_byte - enter).count();
        struct stat file{};
        if (stat((std::string(directory) + "/screen.png").c_str(), &file) == 0) f.png_file = file.st_size;
        if (solution) {
            const std::size_t before = run.output.size();
            run.send("S");
            run.read_until("", 400);
            f.solution = run.output.size() - before;
        }
        run.send("q");
        run.read_until("", 200);
        f.ok = true;
    }
    std::system((std::string("rm -rf ") + directory).c_str());
    return f;
}

double seconds_at(std::size_t bytes, double megabits) { return static_cast<double>(bytes) * 8 / (megabits * 1e6); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_bytes WENDRIL [REFERENCE_WENDRIL] [ROUNDS]\n");
        return 2;
    }
    // Absolute: each run starts in a folder of its own.
    auto absolute = [](const char* path) {
        char* full = realpath(path, nullptr);
        std::string text = full != nullptr ? full : path;
        std::free(full);
        return text;
    };
    const std::string program = absolute(argv[1]);
    const std::string reference = argc > 2 ? absolute(argv[2]) : "";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;

    std::printf("%-7s %8s %9s %8s %8s %9s %8s %8s %7s %7s\n", "", "cells", "picture", "1 Mb/s", "10 Mb/s",
                "solution", "1 Mb/s", "10 Mb/s", "sol/pic", "pic/png");
    for (const Protocol& protocol : PROTOCOLS) {
        for (const Size& size : SIZES) {
            const Figures f = measure(program, protocol, size, true);
            char cells[16];
            std::snprintf(cells, sizeof cells, "%dx%d", size.columns, size.rows);
            if (!f.ok) {
                std::printf("%-7s %8s  no picture\n", protocol.name, cells);
                continue;
            }
            std::printf("%-7s %8s %9zu %7.3fs %7.3fs %9zu %7.3fs %7.3fs %7.2f %7.2f\n", protocol.name, cells, f.picture,
                        seconds_at(f.picture, 1), seconds_at(f.picture, 10), f.solution, seconds_at(f.solution, 1),
                        seconds_at(f.solution, 10), static_cast<double>(f.solution) / static_cast<double>(f.picture),
                        f.png_file > 0 ? static_cast<double>(f.picture) / static_cast<double>(f.png_file) : 0.0);
        }
    }
    if (reference.empty()) return 0;

    std::printf("\nEnter to the picture's last byte at a local pty, 120x40 cells, %d rounds in turns (ms)\n", rounds);
    std::printf("%-7s %10s %10s %8s %12s\n", "", "this", "reference", "ratio", "pair median");
    for (const Protocol& protocol : PROTOCOLS) {
        std::vector<double> a, b, ratios;
        for (int r = 0; r < rounds; ++r) {
            const Figures fa = measure(program, protocol, SIZES[1], false);
            const Figures fb = measure(reference, protocol, SIZES[1], false);
            if (!fa.ok || !fb.ok) continue;
            a.push_back(fa.enter_to_last_byte_ms);
            b.push_back(fb.enter_to_last_byte_ms);
            ratios.push_back(fa.enter_to_last_byte_ms / fb.enter_to_last_byte_ms);
        }
        std::printf("%-7s %10.2f %10.2f %8.3f %12.3f\n", protocol.name, median(a), median(b),
                    median(b) > 0 ? median(a) / median(b) : 0.0, median(ratios));
    }
    return 0;
}
