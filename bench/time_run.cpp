// time_run INPUT PROGRAM [ARGS...]
// One whole process timed as the other benchmarks time them (fork, exec, reaped: whole_process.h),
// in the current directory and environment, with INPUT as its standard input and its output
// thrown away; prints the wall time in ms. For timers that cannot fork cheaply themselves:
// bench/web.mjs runs the native program through it, so that node's own spawning is not counted.
#include <cstdio>

#include "whole_process.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_run INPUT PROGRAM [ARGS...]\n");
        return 2;
    }
    Sample sample{};
    if (!run_once(argv + 2, argv[1], &sample, "time_run")) return 1;
    std::printf("%.3f\n", sample.ms);
    return 0;
}
