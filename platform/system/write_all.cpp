/*
 * Repeats write from where the last call ended, until done or failed.
 */
#include "platform/system/write_all.h"

#include <cerrno>
#include <unistd.h>

// signal-safe
std::size_t write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) break;
        if (w == 0) {
            // A write that returns 0 sets no errno, and an older error would pass for the reason.
            errno = 0;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}
