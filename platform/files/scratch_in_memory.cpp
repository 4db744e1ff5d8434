/*
 * Stands in for the disk's scratch file by keeping its bytes in one process-wide vector, reached
 * through the same table of calls. Opening sets a flag and hands out one fixed handle; the calls
 * that take a handle work only with that handle and while the flag is set. Closing clears both the
 * flag and the bytes, which makes room for the next open.
 */
#include "platform/files/scratch_in_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Far above every descriptor, so it is never taken for one.
constexpr int MEMORY_HANDLE = 1 << 30;
std::vector<unsigned char> contents;
bool open_now = false;

OpenResult open_in_memory(const char*) {
    if (open_now) return {-1, OpenFailure::in_use, EBUSY};
    open_now = true;
    contents.clear();
    return {MEMORY_HANDLE, OpenFailure::none, 0};
}

bool ours(int handle) {
    if (handle == MEMORY_HANDLE && open_now) return true;
    errno = EBADF;
    return false;
}

long write_in_memory(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    if (!ours(handle)) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    // Grows but never shrinks: 4 bytes at offset 10 of a 6-byte file make it 14 long, with bytes 6
    // to 9 zero.
    if (contents.size() < at + bytes) contents.resize(at + bytes);
    std::memcpy(contents.data() + at, data, bytes);
    return static_cast<long>(bytes);
}

long append_in_memory(int handle, const void* data, std::size_t bytes) {
    return write_in_memory(handle, static_cast<std::int64_t>(contents.size()), data, bytes);
}

long read_in_memory(int handle, std::int64_t offset, void* data, std::size_t bytes) {
    if (!ours(handle)) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    // At or past the end this gives 0, not an error; tested first because the unsigned subtraction
    // would wrap. With 10 bytes held, asking for 8 at offset 6 gives 4.
    const std::size_t n = at >= contents.size() ? 0 : std::min(bytes, contents.size() - at);
    if (n > 0) std::memcpy(data, contents.data() + at, n);
    return static_cast<long>(n);
}

void empty_in_memory(int handle) {
    if (ours(handle)) contents.clear();
}

void close_in_memory(int handle) {
    if (!ours(handle)) return;
    open_now = false;
    // The capacity stays for the next maze's fill.
    contents.clear();
}

void delete_in_memory(const char*) {}
}  // namespace

const ScratchFileCalls SCRATCH_FILE_IN_MEMORY = {open_in_memory, append_in_memory, write_in_memory, read_in_memory,
                                                 empty_in_memory, close_in_memory, delete_in_memory};
