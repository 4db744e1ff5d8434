#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/signals.h"
#include "platform/write_all.h"

namespace {

FileBackend backend = FileBackend::disk;
FileFault pending_fault = FileFault::none;
long fault_countdown = 0;

// The scratch file this run owns and the screen temporary while it has a name, kept where a
// signal handler can reach them.
char owned_path[PATH_MAX];
volatile sig_atomic_t owned_handle = -1;
volatile sig_atomic_t owns_file = 0;
char temporary_path[PATH_MAX];
volatile sig_atomic_t owns_temporary = 0;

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

long write_scratch(int handle, const void* data, std::size_t bytes, std::int64_t offset, bool positioned) {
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

// Standard descriptors that happen to be closed must stay free: console text would go into the file.
int above_standard_descriptors(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int e = errno;
    close(fd);
    errno = e;
    return moved;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether NAME leads, without a link, to the file FD is open on.
bool name_leads_to(const char* name, int fd) {
    struct stat by_name, by_handle;
    return lstat(name, &by_name) == 0 && fstat(fd, &by_handle) == 0 && same_file(by_name, by_handle);
}

void remember_owned(const char* name, int fd) {
    std::size_t len = std::strlen(name);
    if (len >= sizeof owned_path) return;
    std::memcpy(owned_path, name, len + 1);
    owned_handle = fd;
    owns_file = 1;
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
    fd = above_standard_descriptors(fd);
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
    if (!name_leads_to(name, fd)) {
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
    remember_owned(name, fd);
    *result = {fd, OpenFailure::none, 0};
    return Attempt::done;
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

long file_append(int handle, const void* data, std::size_t bytes) {
    return write_scratch(handle, data, bytes, 0, false);
}

long file_write_at(int handle, std::int64_t offset, const void* data, std::size_t bytes) {
    if (tracing) transfers.push_back({true, offset, bytes});
    return write_scratch(handle, data, bytes, offset, true);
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
    if (!owns_file || std::strcmp(owned_path, name) != 0) return;
    sigset_t before;
    signals_hold_endings(&before);
    // Someone may have removed it and another run made a new one under the same name.
    if (name_leads_to(name, owned_handle)) unlink(name);
    owns_file = 0;
    signals_release_endings(&before);
}

void file_emergency_cleanup() {
    if (owns_file) {
        owns_file = 0;
        if (name_leads_to(owned_path, owned_handle)) unlink(owned_path);
    }
    if (owns_temporary) {
        owns_temporary = 0;
        unlink(temporary_path);
    }
}

namespace {
// Writes everything, continuing a write the kernel completes in parts; a write that stops
// short is a full disk.
int write_whole(int fd, const void* bytes, std::size_t count) {
    if (write_all(fd, bytes, count) == count) return 0;
    return errno != 0 ? errno : ENOSPC;
}

// DIRECTORY/.wendril-screen-XXXXXXXXXXXX: short, so that a target name of any valid length
// has room beside it, and never the name of a file the user has.
bool fresh_name(const char* directory, char* path, std::size_t size) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[12];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) * 2654435761U ^ static_cast<std::uint64_t>(getpid());
        for (unsigned char& r : random) {
            mix = mix * 6364136223846793005U + 1442695040888963407U;
            r = static_cast<unsigned char>(mix >> 56);
        }
    }
    char suffix[sizeof random + 1];
    for (std::size_t k = 0; k < sizeof random; ++k) suffix[k] = letters[random[k] % (sizeof letters - 1)];
    suffix[sizeof random] = '\0';
    int n = std::snprintf(path, size, "%s/.wendril-screen-%s", directory, suffix);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

// The temporary gets its name and becomes TARGET with ending signals held, so that a signal
// finds it either nameless, or named and owned, or gone.
int name_and_rename(int fd, const char* directory, const char* target) {
    sigset_t before;
    signals_hold_endings(&before);
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        if (!fresh_name(directory, temporary_path, sizeof temporary_path)) {
            error = ENAMETOOLONG;
            break;
        }
        error = linkat(AT_FDCWD, proc_path, AT_FDCWD, temporary_path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        // Without /proc, a privileged run can still link the open file itself.
        if (error == ENOENT) error = linkat(fd, "", AT_FDCWD, temporary_path, AT_EMPTY_PATH) == 0 ? 0 : errno;
    }
    if (error == 0) {
        owns_temporary = 1;
        if (rename(temporary_path, target) != 0) {
            error = errno;
            unlink(temporary_path);
        }
        owns_temporary = 0;
    }
    signals_release_endings(&before);
    return error;
}

// What the new file takes over from the regular file it replaces, as sed -i and editors do.
struct Replaced {
    bool regular_file = false;
    struct stat status {};
};

Replaced what_is_replaced(const char* target) {
    Replaced replaced;
    replaced.regular_file = lstat(target, &replaced.status) == 0 && S_ISREG(replaced.status.st_mode);
    return replaced;
}

// The old file's owner, group and permissions for the new one FD, before a byte is in it; a new
// file keeps the 0666 less the umask it was made with. A group that cannot be kept gets no
// access: the group the new file has instead never gains what the old one had. 0 or the errno.
int take_over(int fd, const Replaced& replaced) {
    if (!replaced.regular_file) return 0;
    const struct stat& old = replaced.status;
    mode_t mode = old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    // Only root may give a file away; anyone may give it a group of their own.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        struct stat now;
        if (fstat(fd, &now) != 0) return errno;
        if (now.st_gid != old.st_gid) mode &= ~S_IRWXG;
    }
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

// A file with a fresh name beside TARGET, for file systems without nameless files; a signal
// while it is written removes it.
ReplaceResult replace_through_named(const char* directory, const char* target, const Replaced& replaced,
                                    const void* bytes, std::size_t count) {
    sigset_t before;
    signals_hold_endings(&before);
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        if (!fresh_name(directory, temporary_path, sizeof temporary_path)) {
            error = ENAMETOOLONG;
            break;
        }
        // O_EXCL: a link planted at the name is never followed, only the name skipped.
        fd = open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = fd >= 0 ? 0 : errno;
    }
    if (error == 0) {
        owns_temporary = 1;
        fd = above_standard_descriptors(fd);
        if (fd < 0) error = errno;
    }
    signals_release_endings(&before);
    if (error != 0) {
        if (owns_temporary) {
            unlink(temporary_path);
            owns_temporary = 0;
        }
        return {error, true};
    }
    error = take_over(fd, replaced);
    if (error == 0) error = write_whole(fd, bytes, count);
    if (close(fd) != 0 && error == 0) error = errno;
    signals_hold_endings(&before);
    if (error == 0 && rename(temporary_path, target) != 0) error = errno;
    if (error != 0) unlink(temporary_path);
    owns_temporary = 0;
    signals_release_endings(&before);
    return {error, false};
}
}  // namespace

ReplaceResult file_replace(const char* target, const void* bytes, std::size_t count) {
    char directory[PATH_MAX];
    const char* slash = std::strrchr(target, '/');
    std::size_t length = slash == nullptr ? 1 : (slash == target ? 1 : static_cast<std::size_t>(slash - target));
    if (length >= sizeof directory) return {ENAMETOOLONG, true};
    if (slash == nullptr) std::memcpy(directory, ".", 2);
    else {
        std::memcpy(directory, slash == target ? "/" : target, length);
        directory[length] = '\0';
    }
    const Replaced replaced = what_is_replaced(target);
    // Nameless while it is written: nothing to remove if the run ends meanwhile, even by SIGKILL.
    int fd = above_standard_descriptors(open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd < 0) {
        int e = errno;
        // Kernels and file systems without nameless files say so in these ways.
        if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return replace_through_named(directory, target, replaced, bytes, count);
        return {e, true};
    }
    int error = take_over(fd, replaced);
    if (error == 0) error = write_whole(fd, bytes, count);
    bool cannot_link = false;
    if (error == 0) {
        error = name_and_rename(fd, directory, target);
        cannot_link = error == ENOENT || error == EPERM || error == EOPNOTSUPP;
    }
    close(fd);
    if (cannot_link) return replace_through_named(directory, target, replaced, bytes, count);
    return {error, false};
}
