#include "tests/support/file_doubles.h"

#include <cerrno>
#include <cstring>

#include "platform/files/files.h"

namespace {
FileBackend backend = FileBackend::disk;
FileFault pending_fault = FileFault::none;
long fault_countdown = 0;

bool tracing = false;
std::vector<FileTransfer> transfers;

// One file at a time is all the program needs.
std::vector<unsigned char> memory_bytes;
constexpr int MEMORY_HANDLE = 1000000;

// Writes and appends share the short_write and write_error count.
bool fault_hits(FileFault kind) {
    if (pending_fault != kind) return false;
    if (--fault_countdown > 0) return false;
    pending_fault = FileFault::none;
    return true;
}

bool is_write_fault(FileFault f) { return f == FileFault::short_write || f == FileFault::write_error; }

// A fault injected for this write, or -2 when none is due.
long write_fault(std::size_t bytes, bool positioned) {
    if (is_write_fault(pending_fault)) {
        FileFault kind = pending_fault;
        if (fault_hits(kind)) {
            if (kind == FileFault::write_error) {
                errno = EIO;
                return -1;
            }
            errno = ENOSPC;
            return static_cast<long>(bytes / 2);
        }
    }
    if (positioned && fault_hits(FileFault::seek_error)) {
        errno = EINVAL;
        return -1;
    }
    return -2;
}

long write_in_memory(const void* data, std::size_t bytes, std::size_t at) {
    if (memory_bytes.size() < at + bytes) memory_bytes.resize(at + bytes);
    std::memcpy(memory_bytes.data() + at, data, bytes);
    return static_cast<long>(bytes);
}

OpenResult open_double(const char* name) {
    if (backend == FileBackend::memory) {
        memory_bytes.clear();
        return {MEMORY_HANDLE, OpenFailure::none, 0};
    }
    return SCRATCH_FILE_ON_DISK.open_scratch(name);
}

long append_double(int handle, const void* data, std::size_t bytes) {
    long fault = write_fault(bytes, false);
    if (fault != -2) return fault;
    if (handle == MEMORY_HANDLE) return write_in_memory(data, bytes, memory_bytes.size());
    return SCRATCH_FILE_ON_DISK.append(handle, data, bytes);
}

long write_at_double(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    if (tracing) transfers.push_back({true, offset, bytes});
    long fault = write_fault(bytes, true);
    if (fault != -2) return fault;
    if (handle == MEMORY_HANDLE) return write_in_memory(data, bytes, static_cast<std::size_t>(offset));
    return SCRATCH_FILE_ON_DISK.write_at(handle, offset, data, bytes);
}

long read_at_double(int handle, std::int64_t offset, void* data, std::size_t bytes) {
    if (tracing) transfers.push_back({false, offset, bytes});
    if (fault_hits(FileFault::seek_error)) {
        errno = EINVAL;
        return -1;
    }
    if (fault_hits(FileFault::read_error)) {
        errno = EIO;
        return -1;
    }
    if (handle == MEMORY_HANDLE) {
        std::size_t at = static_cast<std::size_t>(offset);
        std::size_t have = at < memory_bytes.size() ? memory_bytes.size() - at : 0;
        std::size_t n = have < bytes ? have : bytes;
        if (n > 0) std::memcpy(data, memory_bytes.data() + at, n);
        return static_cast<long>(n);
    }
    return SCRATCH_FILE_ON_DISK.read_at(handle, offset, data, bytes);
}

void empty_double(int handle) {
    if (handle != MEMORY_HANDLE) SCRATCH_FILE_ON_DISK.empty(handle);
}

void close_double(int handle) {
    if (handle != MEMORY_HANDLE) SCRATCH_FILE_ON_DISK.close(handle);
}

void delete_double(const char* name) {
    if (backend == FileBackend::memory) {
        memory_bytes.clear();
        memory_bytes.shrink_to_fit();
        return;
    }
    SCRATCH_FILE_ON_DISK.delete_scratch(name);
}

const ScratchFileCalls DOUBLES = {open_double,  append_double, write_at_double, read_at_double,
                                  empty_double, close_double,  delete_double};
}  // namespace

void files_use_backend(FileBackend b) {
    backend = b;
    files_use_calls(&DOUBLES);
}

void files_inject_fault(FileFault fault, long nth) {
    pending_fault = nth > 0 ? fault : FileFault::none;
    fault_countdown = nth;
    files_use_calls(&DOUBLES);
}

void files_trace_transfers(bool on) {
    tracing = on;
    if (on) transfers.clear();
    files_use_calls(&DOUBLES);
}

const std::vector<FileTransfer>& file_transfers() { return transfers; }
