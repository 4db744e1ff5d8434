// paging_floor TRANSFERS [REPLACEMENTS]
// The file work a run must do and nothing else: creates a scratch file in the current directory,
// fills it with 19 zeroed pages, replays the first REPLACEMENTS replacements of TRANSFERS (one
// positioned write and one positioned read of a page each, at the recorded offsets), empties the
// file and deletes it. Timed as a whole process beside a real run, it is the paging part of the
// floor under the run: what is left above it is computation and start-up.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int PAGE_BYTES = 1820 * 18;
constexpr int FILL_PAGES = 19;
constexpr int BUFFERS = 8;
char buffers[BUFFERS][PAGE_BYTES];
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: paging_floor TRANSFERS [REPLACEMENTS]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "paging_floor: cannot read %s\n", argv[1]);
        return 1;
    }
    const long limit = argc > 2 ? std::atol(argv[2]) : -1;
    std::vector<std::pair<long, long>> replacements;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long out = 0, back = 0;
        if (fields >> out >> back) replacements.emplace_back(out, back);
        if (limit >= 0 && static_cast<long>(replacements.size()) == limit) break;
    }
    char name[] = "paging-floor-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::perror("paging_floor");
        return 1;
    }
    bool ok = true;
    for (int k = 0; k < FILL_PAGES && ok; ++k) ok = write(fd, buffers[0], PAGE_BYTES) == PAGE_BYTES;
    for (std::size_t k = 0; k < replacements.size() && ok; ++k) {
        char* buffer = buffers[k % BUFFERS];
        ok = pwrite(fd, buffer, PAGE_BYTES, replacements[k].first) == PAGE_BYTES &&
             pread(fd, buffer, PAGE_BYTES, replacements[k].second) == PAGE_BYTES;
    }
    if (ftruncate(fd, 0) != 0) ok = false;
    close(fd);
    unlink(name);
    if (!ok) std::fprintf(stderr, "paging_floor: a transfer failed\n");
    return ok ? 0 : 1;
}
