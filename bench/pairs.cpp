// pairs N INPUT-A A [ARGS...] -- INPUT-B B [ARGS...]
// Runs the two commands in turns, A B A B ..., N times each, each with its INPUT file as its
// standard input and its output thrown away, and prints the median wall time of each (fork to reaped),
// the median of the per-pair ratios A / B, and the median peak resident memory of each.
// Turns instead of blocks: the machine's speed drifts from minute to minute, and both sides of
// a pair see the same moment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "whole_process.h"

int main(int argc, char** argv) {
    int split = -1;
    for (int k = 3; k < argc; ++k) {
        if (std::strcmp(argv[k], "--") == 0) {
            split = k;
            break;
        }
    }
    if (argc < 7 || split < 4 || split + 2 >= argc) {
        std::fprintf(stderr, "usage: pairs N INPUT-A A [ARGS...] -- INPUT-B B [ARGS...]\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const char* input_a = argv[2];
    const char* input_b = argv[split + 1];
    argv[split] = nullptr;
    char** a = argv + 3;
    char** b = argv + split + 2;
    std::vector<double> ta, tb, ratio, ra, rb;
    Sample sa{}, sb{};
    // One untimed pair brings both programs into the page cache.
    if (!run_once(a, input_a, &sa, "pairs") || !run_once(b, input_b, &sb, "pairs")) return 1;
    for (int k = 0; k < n; ++k) {
        if (!run_once(a, input_a, &sa, "pairs") || !run_once(b, input_b, &sb, "pairs")) return 1;
        ta.push_back(sa.ms);
        tb.push_back(sb.ms);
        ratio.push_back(sa.ms / sb.ms);
        ra.push_back(static_cast<double>(sa.max_rss_kib));
        rb.push_back(static_cast<double>(sb.max_rss_kib));
    }
    std::printf("pairs %d\nA_ms %.3f\nB_ms %.3f\nratio %.3f\nA_rss_kib %.0f\nB_rss_kib %.0f\n", n,
                median(ta), median(tb), median(ratio), median(ra), median(rb));
    return 0;
}
