#include "platform/files/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/signals/owned_files.h"
#include "platform/signals/signals.h"

namespace {

long write_on_disk(int handle, const void* data, std::size_t bytes, std::int64_t offset, bool positioned) {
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

OpenResult failed_open(int fd, OpenFailure failure, int error) {
    if (fd >= 0) close(fd);
    return {-1, failure, error};
}

enum class Attempt { done, start_over };

// One try: open, lock, and check that the name still leads to the locked file. A run that
// ends unlinks its file while it still holds the lock, so a file that lost its name after we
// opened it belongs to nobody any more, and the name may lead to another run's file by now.
Attempt open_and_lock(const char* name, OpenResult* result) {
    bool created = true;
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return Attempt::start_over;  // removed in between
    }
    fd = file_above_standard_descriptors(fd);
    if (fd < 0) {
        int e = errno;
        struct stat st;
        if (e == ELOOP && lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) *result = failed_open(-1, OpenFailure::symbolic_link, e);
        else if (e == EISDIR) *result = failed_open(-1, OpenFailure::not_a_file, e);
        else *result = failed_open(-1, OpenFailure::other, e);
        return Attempt::done;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *result = failed_open(fd, OpenFailure::not_a_file, errno);
        return Attempt::done;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        *result = failed_open(fd, e == EWOULDBLOCK ? OpenFailure::in_use : OpenFailure::other, e);
        return Attempt::done;
    }
    if (!owned_files_name_leads_to(name, fd)) {
        close(fd);
        return Attempt::start_over;
    }
    // Ours now. Truncating a file with a second name would empty that other file.
    if (fstat(fd, &st) != 0 || st.st_nlink > 1) {
        int e = errno;
        *result = failed_open(fd, OpenFailure::many_names, e);
        return Attempt::done;
    }
    if (ftruncate(fd, 0) != 0) {
        int e = errno;
        if (created) unlink(name);
        *result = failed_open(fd, OpenFailure::other, e);
        return Attempt::done;
    }
    owned_files_keep_scratch(name, fd);
    *result = {fd, OpenFailure::none, 0};
    return Attempt::done;
}

}  // namespace

int file_above_standard_descriptors(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int e = errno;
    close(fd);
    errno = e;
    return moved;
}

namespace {
OpenResult open_on_disk(const char* name) {
    // The ending signals wait until this run knows whether the file is its own, so that a
    // signal can neither leave a new file behind nor remove another run's.
    sigset_t before;
    signals_hold_endings(&before);
    OpenResult result{-1, OpenFailure::other, EAGAIN};
    // Each new try follows another run's whole life in this directory: a few are plenty.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (open_and_lock(name, &result) == Attempt::done) break;
    }
    signals_release_endings(&before);
    return result;
}

long append_on_disk(int handle, const void* data, std::size_t bytes) {
    return write_on_disk(handle, data, bytes, 0, false);
}

long write_at_on_disk(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    return write_on_disk(handle, data, bytes, offset, true);
}

long read_at_on_disk(int handle, std::int64_t offset, void* data, std::size_t bytes) {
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

void empty_on_disk(int handle) {
    if (handle < 0) return;
    if (ftruncate(handle, 0) != 0) {
        // Nothing is lost: the file is deleted right after.
    }
}

void close_on_disk(int handle) {
    if (handle >= 0) close(handle);
}

void delete_on_disk(const char* name) {
    sigset_t before;
    signals_hold_endings(&before);
    owned_files_remove_scratch(name);
    signals_release_endings(&before);
}

const ScratchFileCalls* calls = &SCRATCH_FILE_ON_DISK;
}  // namespace

const ScratchFileCalls SCRATCH_FILE_ON_DISK = {open_on_disk,  append_on_disk, write_at_on_disk, read_at_on_disk,
                                               empty_on_disk, close_on_disk,  delete_on_disk};

void files_use_calls(const ScratchFileCalls* table) { calls = table != nullptr ? table : &SCRATCH_FILE_ON_DISK; }

OpenResult file_open_scratch(const char* name) { return calls->open_scratch(name); }

long file_append(int handle, const void* data, std::size_t bytes) { return calls->append(handle, data, bytes); }

long file_write_at(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    return calls->write_at(handle, offset, data, bytes);
}

long file_read_at(int handle, std::int64_t offset, void* data, std::size_t bytes) {
    return calls->read_at(handle, offset, data, bytes);
}

void file_empty(int handle) { calls->empty(handle); }

void file_close(int handle) { calls->close(handle); }

void file_delete_scratch(const char* name) { calls->delete_scratch(name); }
