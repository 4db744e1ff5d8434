#include "platform/signals/owned_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Read by signal handlers: plain bytes and flags only. A path is read only while its flag is set.
struct Owned {
    char scratch_path[PATH_MAX];
    volatile sig_atomic_t scratch_handle = -1;
    volatile sig_atomic_t owns_scratch = 0;
    char temporary_path[PATH_MAX];
    volatile sig_atomic_t owns_temporary = 0;
};
Owned owned;

// A copy of TEXT into a buffer a handler reads, fenced on both sides: the flag that lets the
// handler read it is down before and raised by the caller after.
bool copy_fenced(char* to, std::size_t size, const char* text) {
    std::size_t length = std::strlen(text);
    if (length >= size) return false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, text, length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
}
}  // namespace

// signal-safe
bool owned_files_name_leads_to(const char* name, int handle) {
    struct stat by_name, by_handle;
    return lstat(name, &by_name) == 0 && fstat(handle, &by_handle) == 0 && by_name.st_dev == by_handle.st_dev &&
           by_name.st_ino == by_handle.st_ino;
}

bool owned_files_keep_scratch(const char* name, int handle) {
    owned.owns_scratch = 0;
    if (!copy_fenced(owned.scratch_path, sizeof owned.scratch_path, name)) return false;
    owned.scratch_handle = handle;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    owned.owns_scratch = 1;
    return true;
}

void owned_files_remove_scratch(const char* name) {
    if (!owned.owns_scratch || std::strcmp(owned.scratch_path, name) != 0) return;
    // Someone may have removed it and another run made a new one under the same name.
    if (owned_files_name_leads_to(name, owned.scratch_handle)) unlink(name);
    owned.owns_scratch = 0;
}

bool owned_files_keep_temporary(const char* path) {
    owned.owns_temporary = 0;
    if (!copy_fenced(owned.temporary_path, sizeof owned.temporary_path, path)) return false;
    owned.owns_temporary = 1;
    return true;
}

void owned_files_drop_temporary() { owned.owns_temporary = 0; }

// signal-safe
void owned_files_remove_all() {
    if (owned.owns_scratch) {
        owned.owns_scratch = 0;
        if (owned_files_name_leads_to(owned.scratch_path, owned.scratch_handle)) unlink(owned.scratch_path);
    }
    if (owned.owns_temporary) {
        owned.owns_temporary = 0;
        unlink(owned.temporary_path);
    }
}
