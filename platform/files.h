// File service: the scratch file. Positioned reads and writes on an open handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Writes BYTES to a new file and renames it over TARGET, so TARGET is either the old file or
// the whole new one. The new file is made beside TARGET without a name while it is written
// where the file system allows, else under a fresh name of its own, never through a link; a
// symbolic link at TARGET is replaced, not followed. The new file takes over a regular file's
// permissions, owner and group (those the process may give it; a group it cannot keep gets no
// access) before a byte is in it; a new file has 0666 less the umask. 0, or the errno of the
// failure, which leaves TARGET untouched and nothing beside it.
struct ReplaceResult {
    int error;
    bool making_the_new_file;  // the failure was in making the new file beside TARGET
};
ReplaceResult file_replace(const char* target, const void* bytes, std::size_t count);

// Async-signal-safe: removes the scratch file and the screen temporary of this run, if any.
void file_emergency_cleanup();

// Test and benchmark hooks.
enum class FileBackend { disk, memory };
// With memory, files live in this process only; paging still goes through the same calls.
void files_use_backend(FileBackend backend);
enum class FileFault { none, short_write, write_error, read_error, seek_error };
// The Nth transfer of the given kind from now (writes and appends count together) fails.
void files_inject_fault(FileFault fault, long nth);
// While tracing, every positioned write and read is recorded in order, as it is asked for.
struct FileTransfer {
    bool write;
    std::int64_t offset;
    std::size_t bytes;
};
void files_trace_transfers(bool on);
const std::vector<FileTransfer>& file_transfers();
