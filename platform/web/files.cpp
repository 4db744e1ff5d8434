// The scratch file of the page: bytes in the module's own memory. A page has no disk, and every
// run is an instance of its own, so there is nobody to lock out, no name to follow and nothing
// left behind; what counts is the same pages at the same offsets. Emscripten's file system
// would cost a trip into the page's script for every transfer, and its code in the script.
#include "platform/files/files.h"

#include <cerrno>
#include <cstring>

#include "platform/system/memory.h"

namespace {
// Above the standard descriptors, as a file's descriptor would be.
constexpr int HANDLE = 3;
// The fill's first growth makes room for a whole hello-sized store at once.
constexpr std::size_t FIRST_CAPACITY = std::size_t{1} << 20;

struct PageFile {
    bool open = false;
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};
PageFile file;

void drop_bytes() {
    if (file.bytes != nullptr) memory_release(file.bytes);
    file.bytes = nullptr;
    file.size = 0;
    file.capacity = 0;
}

// Room for END bytes, the new ones zero as a file's hole reads; false when memory ran out.
bool reserve(std::size_t end) {
    if (end <= file.capacity) return true;
    std::size_t capacity = file.capacity > 0 ? file.capacity : FIRST_CAPACITY;
    while (capacity < end) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(memory_obtain(capacity));
    if (grown == nullptr) {
        memory_exhausted();
        errno = ENOMEM;
        return false;
    }
    if (file.size > 0) std::memcpy(grown, file.bytes, file.size);
    if (file.bytes != nullptr) memory_release(file.bytes);
    file.bytes = grown;
    file.capacity = capacity;
    return true;
}

bool valid(int handle) {
    if (handle == HANDLE && file.open) return true;
    errno = EBADF;
    return false;
}

}  // namespace

// The page's memory is its disk, and no test swaps the calls here: the functions themselves.
OpenResult file_open_scratch(const char*) {
    drop_bytes();
    file.open = true;
    return {HANDLE, OpenFailure::none, 0};
}

long file_write_at(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    if (!valid(handle)) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (!reserve(at + bytes)) return -1;
    if (at > file.size) std::memset(file.bytes + file.size, 0, at - file.size);
    std::memcpy(file.bytes + at, data, bytes);
    if (at + bytes > file.size) file.size = at + bytes;
    return static_cast<long>(bytes);
}

long file_append(int handle, const void* data, std::size_t bytes) {
    if (!valid(handle)) return -1;
    return file_write_at(handle, static_cast<std::int64_t>(file.size), data, bytes);
}

long file_read_at(int handle, std::int64_t offset, void* data, std::size_t bytes) {
    if (!valid(handle)) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at >= file.size) return 0;
    const std::size_t count = bytes < file.size - at ? bytes : file.size - at;
    std::memcpy(data, file.bytes + at, count);
    return static_cast<long>(count);
}

void file_empty(int handle) {
    if (valid(handle)) drop_bytes();
}

void file_close(int handle) {
    if (!valid(handle)) return;
    drop_bytes();
    file.open = false;
}

void file_delete_scratch(const char*) {}
