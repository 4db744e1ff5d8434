// File service: the scratch file. Positioned reads and writes on an open handle.
#pragma once
#include <cstddef>
#include <cstdint>

enum class OpenFailure { none, in_use, symbolic_link, not_a_file, many_names, other };

struct OpenResult {
    int handle;           // -1 on failure
    OpenFailure failure;
    int error;            // errno of the failure
};

// Creates NAME, or truncates it if it exists, for reading and writing. Never follows a
// symbolic link; takes an exclusive lock before truncating, so a second run in the same
// directory fails with in_use and leaves the file alone, and starts over when the name no
// longer leads to the file it locked. A file with another name besides (a hard link) is left
// alone. The handle is never one of the standard descriptors.
OpenResult file_open_scratch(const char* name);
// Each returns the bytes transferred (a short count for a full disk), or -1 with errno set.
long file_append(int handle, const void* data, std::size_t bytes);
long file_write_at(int handle, std::int64_t offset, const void* data, std::size_t bytes);
long file_read_at(int handle, std::int64_t offset, void* data, std::size_t bytes);
void file_close(int handle);
// Drops the contents of an open file. Deleting an emptied file is far cheaper than deleting
// one whose pages are still in the page cache.
void file_empty(int handle);
// Deletes NAME if it still leads to the file this run opened with file_open_scratch. Called
// before the handle is closed, so that the lock covers the deletion.
void file_delete_scratch(const char* name);

// A descriptor the call before made, moved above the standard ones (and closed): a standard
// descriptor that happens to be closed must stay free, or console text would go into the file.
int file_above_standard_descriptors(int fd);

// The scratch file's operations as one table: the disk's, which the program never changes, or one
// that tests and benchmarks put in its place (tests/support/file_doubles.h: a file in memory,
// injected faults, a trace of the transfers), as SQLite's tests replace its table of system calls.
struct ScratchFileCalls {
    OpenResult (*open_scratch)(const char* name);
    long (*append)(int handle, const void* data, std::size_t bytes);
    long (*write_at)(int handle, std::int64_t offset, const void* data, std::size_t bytes);
    long (*read_at)(int handle, std::int64_t offset, void* data, std::size_t bytes);
    void (*empty)(int handle);
    void (*close)(int handle);
    void (*delete_scratch)(const char* name);
};
extern const ScratchFileCalls SCRATCH_FILE_ON_DISK;
// nullptr: the disk's again.
void files_use_calls(const ScratchFileCalls* calls);
