// The scratch file for tests and benchmarks: in memory, with injected faults, traced. Each hook
// puts the doubles' table of the scratch file's operations in place of the disk's
// (files_use_calls); with the disk backend and no fault they do what the disk does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
