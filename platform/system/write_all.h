// The one loop that writes a whole buffer to a descriptor.
#pragma once
#include <cstddef>

// Writes the N bytes at DATA to FD, going on after a write that the kernel completes in part
// or that a signal cuts short. Returns how many were written: N, or fewer when a write failed
// (errno says why) or wrote nothing (errno 0). Async-signal-safe.
std::size_t write_all(int fd, const void* data, std::size_t n);
