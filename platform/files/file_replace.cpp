#include "platform/files/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/signals/owned_files.h"
#include "platform/signals/signals.h"
#include "platform/system/write_all.h"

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

// TEMPORARY, whole, becomes TARGET. A regular file there is removed first rather than renamed
// over: on ext4 a rename over a file makes the kernel write the new one out at once, and a save
// of the same name soon after waits for it (the second wait's file, a run after a run).
// For that moment there is no file at TARGET, never a part of one.
int rename_into_place(const char* temporary, const char* target) {
    struct stat old;
    if (lstat(target, &old) == 0 && S_ISREG(old.st_mode)) unlink(target);
    return rename(temporary, target) == 0 ? 0 : errno;
}

// The temporary gets its name and becomes TARGET with ending signals held, so that a signal
// finds it either nameless, or named and owned, or gone.
int name_and_rename(int fd, const char* directory, const char* target) {
    sigset_t before;
    signals_hold_endings(&before);
    char temporary_path[PATH_MAX];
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
        owned_files_keep_temporary(temporary_path);
        error = rename_into_place(temporary_path, target);
        if (error != 0) unlink(temporary_path);
        owned_files_drop_temporary();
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

// Copies the file open on FROM, from its start, into TO.
int copy_whole(int to, int from) {
    unsigned char block[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = pread(from, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (int error = write_whole(to, block, static_cast<std::size_t>(n)); error != 0) return error;
        at += n;
    }
}

// What the new file is made of: BYTES, or when FROM is not -1 the file open on FROM.
struct Source {
    const void* bytes;
    std::size_t count;
    int from;
};

// A file with a fresh name beside TARGET, for file systems without nameless files; a signal
// while it is written removes it.
ReplaceResult replace_through_named(const char* directory, const char* target, const Replaced& replaced,
                                    const Source& source) {
    sigset_t before;
    signals_hold_endings(&before);
    char temporary_path[PATH_MAX];
    bool owns_temporary = false;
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
        owns_temporary = owned_files_keep_temporary(temporary_path);
        fd = file_above_standard_descriptors(fd);
        if (fd < 0) error = errno;
    }
    signals_release_endings(&before);
    if (error != 0) {
        if (owns_temporary) {
            unlink(temporary_path);
            owned_files_drop_temporary();
        }
        return {error, true};
    }
    error = take_over(fd, replaced);
    if (error == 0) error = source.from >= 0 ? copy_whole(fd, source.from) : write_whole(fd, source.bytes, source.count);
    if (close(fd) != 0 && error == 0) error = errno;
    signals_hold_endings(&before);
    if (error == 0) error = rename_into_place(temporary_path, target);
    if (error != 0) unlink(temporary_path);
    owned_files_drop_temporary();
    signals_release_endings(&before);
    return {error, false};
}
}  // namespace

namespace {
// The folder of TARGET, or false when it does not fit.
bool directory_of(const char* target, char* directory, std::size_t size) {
    const char* slash = std::strrchr(target, '/');
    std::size_t length = slash == nullptr ? 1 : (slash == target ? 1 : static_cast<std::size_t>(slash - target));
    if (length >= size) return false;
    if (slash == nullptr) std::memcpy(directory, ".", 2);
    else {
        std::memcpy(directory, slash == target ? "/" : target, length);
        directory[length] = '\0';
    }
    return true;
}

// Kernels and file systems without nameless files say so in these ways.
bool no_nameless_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }
bool cannot_link_nameless(int error) { return error == ENOENT || error == EPERM || error == EOPNOTSUPP; }
}  // namespace

ReplaceResult file_replace(const char* target, const void* bytes, std::size_t count) {
    char directory[PATH_MAX];
    if (!directory_of(target, directory, sizeof directory)) return {ENAMETOOLONG, true};
    const Replaced replaced = what_is_replaced(target);
    // Nameless while it is written: nothing to remove if the run ends meanwhile, even by SIGKILL.
    int fd = file_above_standard_descriptors(open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd < 0) {
        int e = errno;
        if (no_nameless_files(e)) return replace_through_named(directory, target, replaced, {bytes, count, -1});
        // A folder deleted while the run held it (the current one, say) refuses with EPERM.
        struct stat folder;
        if (stat(directory, &folder) == 0 && folder.st_nlink == 0) e = ENOENT;
        return {e, true};
    }
    int error = take_over(fd, replaced);
    if (error == 0) error = write_whole(fd, bytes, count);
    bool cannot_link = false;
    if (error == 0) {
        error = name_and_rename(fd, directory, target);
        cannot_link = cannot_link_nameless(error);
    }
    close(fd);
    if (cannot_link) return replace_through_named(directory, target, replaced, {bytes, count, -1});
    return {error, false};
}

// The stream writes into a nameless file beside TARGET, read back into a named one only where
// the nameless file cannot be given a name; where there are no nameless files, into one of a
// fresh name from the start, kept for the signals to remove.
bool file_replace_begin(ReplaceStream* stream, const char* target) {
    *stream = ReplaceStream{};
    if (std::strlen(target) >= sizeof stream->target || !directory_of(target, stream->directory, sizeof stream->directory)) {
        stream->error = ENAMETOOLONG;
        stream->making_the_new_file = true;
        return false;
    }
    std::strcpy(stream->target, target);
    const Replaced replaced = what_is_replaced(target);
    stream->replaces_regular_file = replaced.regular_file;
    stream->replaced = replaced.status;
    int fd = file_above_standard_descriptors(open(stream->directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (fd < 0 && no_nameless_files(errno)) {
        sigset_t before;
        signals_hold_endings(&before);
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            if (!fresh_name(stream->directory, stream->temporary_path, sizeof stream->temporary_path)) {
                error = ENAMETOOLONG;
                break;
            }
            fd = open(stream->temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            error = fd >= 0 ? 0 : errno;
        }
        if (error == 0) {
            owned_files_keep_temporary(stream->temporary_path);
            fd = file_above_standard_descriptors(fd);
            if (fd < 0) {
                error = errno;
                unlink(stream->temporary_path);
                owned_files_drop_temporary();
            }
        }
        signals_release_endings(&before);
        if (error != 0) {
            errno = error;
            fd = -1;
        }
        stream->named = fd >= 0;
    }
    if (fd < 0) {
        stream->error = errno;
        stream->making_the_new_file = true;
        return false;
    }
    stream->fd = fd;
    stream->error = take_over(fd, replaced);
    return stream->error == 0;
}

bool file_replace_write(ReplaceStream* stream, const void* bytes, std::size_t count) {
    if (stream->error == 0 && stream->fd >= 0) stream->error = write_whole(stream->fd, bytes, count);
    return stream->error == 0;
}

ReplaceResult file_replace_end(ReplaceStream* stream, bool keep) {
    if (stream->fd < 0) return {stream->error, stream->making_the_new_file};
    int error = stream->error != 0 ? stream->error : keep ? 0 : ECANCELED;
    if (!stream->named) {
        bool cannot_link = false;
        if (error == 0) {
            error = name_and_rename(stream->fd, stream->directory, stream->target);
            cannot_link = cannot_link_nameless(error);
        }
        ReplaceResult result{error, false};
        if (cannot_link) {
            Replaced replaced;
            replaced.regular_file = stream->replaces_regular_file;
            replaced.status = stream->replaced;
            result = replace_through_named(stream->directory, stream->target, replaced, {nullptr, 0, stream->fd});
        }
        close(stream->fd);
        stream->fd = -1;
        return result;
    }
    if (close(stream->fd) != 0 && error == 0) error = errno;
    stream->fd = -1;
    sigset_t before;
    signals_hold_endings(&before);
    if (error == 0 && rename(stream->temporary_path, stream->target) != 0) error = errno;
    if (error != 0) unlink(stream->temporary_path);
    owned_files_drop_temporary();
    signals_release_endings(&before);
    return {error, false};
}
