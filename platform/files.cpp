#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

FileBackend backend = FileBackend::disk;
FileFault pending_fault = FileFault::none;
long fault_countdown = 0;

// The scratch file this run owns, kept where a signal handler can reach it.
char owned_path[4096];
volatile sig_atomic_t owns_file = 0;

bool tracing = false;
std::vector<FileTransfer> transfers;

// Memory backend: one file at a time is all the program needs.
std::vector<unsigned char> memory_bytes;
constexpr int MEMORY_HANDLE = 1000000;

bool fault_hits(FileFault kind) {
    if (pending_fault != kind) {
        // Writes and appends share the short_write/write_error count.
        return false;
    }
    if (--fault_countdown > 0) return false;
    pending_fault = FileFault::none;
    return true;
}

bool is_write_fault(FileFault f) { return f == FileFault::short_write || f == FileFault::write_error; }

long write_all(int handle, const void* data, std::size_t bytes, std::int64_t offset, bool positioned) {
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
    if (handle == MEMORY_HANDLE) {
        std::size_t at = positioned ? static_cast<std::size_t>(offset) : memory_bytes.size();
        if (memory_bytes.size() < at + bytes) memory_bytes.resize(at + bytes);
        std::memcpy(memory_bytes.data() + at, data, bytes);
        return static_cast<long>(bytes);
    }
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t n = positioned ? pwrite(handle, p + done, bytes - done, offset + static_cast<std::int64_t>(done))
                               : write(handle, p + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

// Opens NAME without truncating (the lock must be ours before the contents are touched).
OpenResult open_and_lock(const char* name) {
    struct stat before_open;
    bool existed = lstat(name, &before_open) == 0;
    int fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        int e = errno;
        struct stat st;
        if (e == ELOOP && lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) return {-1, OpenFailure::symbolic_link, e};
        if (e == EISDIR) return {-1, OpenFailure::not_a_file, e};
        return {-1, OpenFailure::other, e};
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = errno;
        close(fd);
        return {-1, OpenFailure::not_a_file, e};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        return {-1, e == EWOULDBLOCK ? OpenFailure::in_use : OpenFailure::other, e};
    }
    if (ftruncate(fd, 0) != 0) {
        int e = errno;
        close(fd);
        if (!existed) unlink(name);
        return {-1, OpenFailure::other, e};
    }
    std::size_t len = std::strlen(name);
    if (len < sizeof owned_path) {
        std::memcpy(owned_path, name, len + 1);
        owns_file = 1;
    }
    return {fd, OpenFailure::none, 0};
}

}  // namespace

void files_use_backend(FileBackend b) { backend = b; }

void files_trace_transfers(bool on) {
    tracing = on;
    if (on) transfers.clear();
}

const std::vector<FileTransfer>& file_transfers() { return transfers; }

void files_inject_fault(FileFault fault, long nth) {
    pending_fault = nth > 0 ? fault : FileFault::none;
    fault_countdown = nth;
}

OpenResult file_open_scratch(const char* name) {
    if (backend == FileBackend::memory) {
        memory_bytes.clear();
        return {MEMORY_HANDLE, OpenFailure::none, 0};
    }
    // The ending signals wait until this run knows whether the file is its own, so that a
    // signal can neither leave a new file behind nor remove another run's.
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, &before);
    OpenResult result = open_and_lock(name);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
}

long file_append(int handle, const void* data, std::size_t bytes) {
    return write_all(handle, data, bytes, 0, false);
}

long file_write_at(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    if (tracing) transfers.push_back({true, offset, bytes});
    return write_all(handle, data, bytes, offset, true);
}

long file_read_at(int handle, std::int64_t offset, void* data, std::size_t bytes) {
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
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t n = pread(handle, p + done, bytes - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void file_empty(int handle) {
    if (handle == MEMORY_HANDLE || handle < 0) return;
    if (ftruncate(handle, 0) != 0) {
        // Nothing is lost: the file is deleted right after.
    }
}

void file_close(int handle) {
    if (handle == MEMORY_HANDLE || handle < 0) return;
    close(handle);
}

void file_delete_scratch(const char* name) {
    if (backend == FileBackend::memory) {
        memory_bytes.clear();
        memory_bytes.shrink_to_fit();
        return;
    }
    if (owns_file && std::strcmp(owned_path, name) == 0) {
        owns_file = 0;
        unlink(name);
    }
}

void file_emergency_cleanup() {
    if (owns_file) {
        owns_file = 0;
        unlink(owned_path);
    }
}
