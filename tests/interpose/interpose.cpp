// Preloaded into the built program by tests (LD_PRELOAD), never part of it: stops a run at a
// chosen moment until the test lets it go on, and makes memory run out after the scratch file
// exists. Chosen by the environment:
//   WENDRIL_TEST_PAUSE=POINT   before-lock, after-lock, before-unlink (of WENDRIL.MEM), sort
//                              (the 100th page written back), screen-write (half the screen file
//                              written); once per run
//   WENDRIL_TEST_PAUSED=FILE   made when the run stops there
//   WENDRIL_TEST_RESUME=FILE   the run goes on once FILE exists; without it, it never does
//   WENDRIL_TEST_FAIL_ALLOCATION=N  from the Nth allocation after the scratch file is locked on,
//                              every one fails
//   WENDRIL_TEST_FAIL_FROM=fill  counted from the first page written to the scratch file instead:
//                              the file is locked before the seed line, which is then behind
//   WENDRIL_TEST_FAILED=FILE   made when the first allocation is failed
//   WENDRIL_TEST_RANDOM=zeros-once  the first random bytes asked for are all zero, so that the
//                              first name a run picks for a temporary is known beforehand
//   WENDRIL_TEST_NO_TMPFILE=1  nameless files (O_TMPFILE) are not supported
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
const char* pause_point() {
    const char* p = std::getenv("WENDRIL_TEST_PAUSE");
    return p != nullptr ? p : "";
}

bool paused_once = false;

void touch(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

void pause_if(const char* point) {
    if (paused_once || std::strcmp(pause_point(), point) != 0) return;
    paused_once = true;
    touch("WENDRIL_TEST_PAUSED");
    const char* resume = std::getenv("WENDRIL_TEST_RESUME");
    for (;;) {
        if (resume != nullptr && access(resume, F_OK) == 0) return;
        timespec step{0, 1'000'000};
        nanosleep(&step, nullptr);
    }
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int scratch_handle = -1;
long pages_written = 0;

// Allocation failures: counted once the scratch file is locked.
bool counting = false;
long allocations = 0;
bool failing = false;

bool allocation_fails() {
    if (!counting) return false;
    if (failing) return true;
    const char* n = std::getenv("WENDRIL_TEST_FAIL_ALLOCATION");
    if (n == nullptr || ++allocations < std::atol(n)) return false;
    failing = true;
    touch("WENDRIL_TEST_FAILED");
    return true;
}

bool is_screen_temporary(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strstr(target, ".wendril-screen-") != nullptr || std::strstr(target, " (deleted)") != nullptr;
}
}  // namespace

extern "C" {
int flock(int fd, int operation) {
    static auto next = real<int (*)(int, int)>("flock");
    pause_if("before-lock");
    int result = next(fd, operation);
    if (result == 0 && (operation & LOCK_EX) != 0) {
        scratch_handle = fd;
        const char* from = std::getenv("WENDRIL_TEST_FAIL_FROM");
        counting = from == nullptr || std::strcmp(from, "fill") != 0;
        pause_if("after-lock");
    }
    return result;
}

int unlink(const char* path) {
    static auto next = real<int (*)(const char*)>("unlink");
    std::size_t n = std::strlen(path);
    if (n >= 11 && std::strcmp(path + n - 11, "WENDRIL.MEM") == 0) pause_if("before-unlink");
    return next(path);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fd == scratch_handle && ++pages_written == 100) pause_if("sort");
    return next(fd, data, count, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) { return pwrite(fd, data, count, offset); }

ssize_t write(int fd, const void* data, size_t count) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd == scratch_handle && scratch_handle >= 0) counting = true;
    if (count > 1000 && !paused_once && std::strcmp(pause_point(), "screen-write") == 0 && is_screen_temporary(fd)) {
        ssize_t half = next(fd, data, count / 2);
        pause_if("screen-write");
        return half;
    }
    return next(fd, data, count);
}

ssize_t getrandom(void* buffer, size_t count, unsigned int flags) {
    static auto next = real<ssize_t (*)(void*, size_t, unsigned int)>("getrandom");
    static bool given = false;
    const char* mode = std::getenv("WENDRIL_TEST_RANDOM");
    if (!given && mode != nullptr && std::strcmp(mode, "zeros-once") == 0) {
        given = true;
        std::memset(buffer, 0, count);
        return static_cast<ssize_t>(count);
    }
    return next(buffer, count, flags);
}

namespace {
int open_as(const char* name, const char* path, int flags, va_list arguments) {
    auto next = real<int (*)(const char*, int, ...)>(name);
    mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("WENDRIL_TEST_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next(path, flags, mode);
}
}  // namespace

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    int fd = open_as("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    int fd = open_as("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

void* malloc(size_t bytes) {
    if (allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(bytes);
}

void* calloc(size_t count, size_t bytes) {
    if (allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, bytes);
}

void* realloc(void* block, size_t bytes) {
    if (allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, bytes);
}

void* memalign(size_t alignment, size_t bytes) {
    if (allocation_fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_memalign(alignment, bytes);
}

void* aligned_alloc(size_t alignment, size_t bytes) { return memalign(alignment, bytes); }

int posix_memalign(void** block, size_t alignment, size_t bytes) {
    void* p = memalign(alignment, bytes);
    if (p == nullptr) return ENOMEM;
    *block = p;
    return 0;
}
}
