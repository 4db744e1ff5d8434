#include "store/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

std::uint8_t** page_buffers = nullptr;
std::int32_t page_first_record[PAGE_BUFFERS];
std::int32_t page_last_use[PAGE_BUFFERS];
std::int16_t pages_in_memory = 0;
std::int32_t access_clock = 0;
StoreCounters store_counters;

namespace {
int scratch_handle = -1;
// Paging cannot report to its callers, so the first failure is kept for the driver.
char failure_reason[160];

void remember_failure(const char* what) {
    if (failure_reason[0] != '\0') return;
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == 0)
        std::snprintf(failure_reason, sizeof failure_reason, "not enough disk space.");
    else
        std::snprintf(failure_reason, sizeof failure_reason, "%s " "WENDRIL.MEM" " failed: %s.", what,
                      std::strerror(errno));
}

void write_page(int buffer) {
    ++store_counters.page_writes;
    errno = 0;
    long n = file_write_at(scratch_handle, std::int64_t{RECORD_SIZE} * page_first_record[buffer],
                           page_buffers[buffer], PAGE_BYTES);
    if (n != PAGE_BYTES) remember_failure(n < 0 && errno == EINVAL ? "seeking in" : "writing");
}

void read_page(int buffer) {
    ++store_counters.page_reads;
    errno = 0;
    long n = file_read_at(scratch_handle, std::int64_t{RECORD_SIZE} * page_first_record[buffer],
                          page_buffers[buffer], PAGE_BYTES);
    if (n != PAGE_BYTES) {
        if (n >= 0 && errno == 0) errno = EIO;  // the file is shorter than it was written
        remember_failure(errno == EINVAL ? "seeking in" : "reading");
    }
}

// The buffer used by the last record_at. No two buffers hold the same page, so when this one
// holds the record it is the buffer the scan would stop at, with the same stamp and address.
int recent_buffer = 0;

// The scan in buffer order; on a miss, the victim is the lowest-numbered buffer of least stamp.
[[gnu::noinline]] std::uint8_t* scan_for_record(std::int32_t n) {
    for (int i = 0; i < pages_in_memory; ++i) {
        const std::int32_t first = page_first_record[i];
        if (first <= n && n < first + PAGE_RECORDS) {
            page_last_use[i] = access_clock;
            recent_buffer = i;
            return page_buffers[i] + (n - first) * RECORD_SIZE;
        }
    }
    int victim = 0;
    std::int32_t victim_stamp = page_last_use[0];
    for (int i = 1; i < pages_in_memory; ++i) {
        if (page_last_use[i] < victim_stamp) {
            victim = i;
            victim_stamp = page_last_use[i];
        }
    }
    write_page(victim);
    page_first_record[victim] = (n / PAGE_RECORDS) * PAGE_RECORDS;
    read_page(victim);
    page_last_use[victim] = access_clock;
    recent_buffer = victim;
    return page_buffers[victim] + (n - page_first_record[victim]) * RECORD_SIZE;
}

void describe_open_failure(const OpenResult& r) {
    switch (r.failure) {
        case OpenFailure::in_use:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "WENDRIL.MEM is in use by another run in this directory.");
            break;
        case OpenFailure::symbolic_link:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "WENDRIL.MEM is a symbolic link; it was left alone.");
            break;
        case OpenFailure::not_a_file:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "WENDRIL.MEM is not a regular file; it was left alone.");
            break;
        default:
            std::snprintf(failure_reason, sizeof failure_reason, "cannot create WENDRIL.MEM: %s.",
                          std::strerror(r.error));
            break;
    }
}
}  // namespace

bool store_failed() { return failure_reason[0] != '\0'; }
const char* store_failure_reason() { return failure_reason; }

FillResult fill_scratch_file(std::int32_t record_count) {
    failure_reason[0] = '\0';
    store_counters = StoreCounters{};
    OpenResult opened = file_open_scratch(SCRATCH_FILE_NAME);
    if (opened.handle < 0) {
        describe_open_failure(opened);
        return FillResult::cannot_create;
    }
    scratch_handle = opened.handle;
    pages_in_memory = 0;
    access_clock = 0;
    recent_buffer = 0;
    std::int32_t s = 0;
    bool failed = false;
    while (s < record_count && !failed) {
        if (pages_in_memory < PAGE_BUFFERS) {
            ++access_clock;
            std::memset(page_buffers[pages_in_memory], 0, PAGE_BYTES);
            page_first_record[pages_in_memory] = s;
            page_last_use[pages_in_memory] = access_clock;
            ++pages_in_memory;
        }
        // Buffer 0 holds zeroed records throughout the fill.
        long n = file_append(scratch_handle, page_buffers[0], PAGE_BYTES);
        ++store_counters.fill_pages;
        if (n < PAGE_BYTES) failed = true;
        s += PAGE_RECORDS;
    }
    if (failed) {
        std::snprintf(failure_reason, sizeof failure_reason, "not enough disk space.");
        return FillResult::no_disk_space;
    }
    return FillResult::success;
}

std::uint8_t* record_at(std::int32_t n) {
    ++access_clock;
    ++store_counters.record_at_calls;
    const int r = recent_buffer;
    // Neither n nor a first record is ever negative, so this is first <= n < first + PAGE_RECORDS.
    const auto entry = static_cast<std::uint32_t>(n - page_first_record[r]);
    if (entry < PAGE_RECORDS) {
        page_last_use[r] = access_clock;
        return page_buffers[r] + std::size_t{entry} * RECORD_SIZE;
    }
    return scan_for_record(n);
}

void close_scratch_file() {
    if (scratch_handle >= 0) {
        file_empty(scratch_handle);
        file_close(scratch_handle);
        scratch_handle = -1;
    }
    file_delete_scratch(SCRATCH_FILE_NAME);
}
