#include "store/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace {
int scratch_handle = -1;
// Paging cannot report to its callers, so the first failure is kept for the driver.
char failure_reason[160];

void remember_failure(const char* what) {
    if (failure_reason[0] != '\0') return;
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == 0)
        std::snprintf(failure_reason, sizeof failure_reason, "not enough disk space.");
    else
        std::snprintf(failure_reason, sizeof failure_reason, "%s %s failed: %s.", what,
                      SCRATCH_FILE_NAME, std::strerror(errno));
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

std::vector<std::int8_t> page_table;
std::vector<RecordPlace> place_table;

RecordPlace place_in(int buffer, std::int32_t page) {
    return RecordPlace{reinterpret_cast<std::uintptr_t>(page_buffers[buffer]) - std::uintptr_t(page) * PAGE_BYTES,
                       &page_last_use[buffer]};
}

}  // namespace

namespace {
// The victim is the lowest-numbered buffer of least stamp.
int replace_page(std::int32_t page) {
    int buffer = 0;
    std::int32_t victim_stamp = page_last_use[0];
    for (int i = 1; i < pages_in_memory; ++i) {
        if (page_last_use[i] < victim_stamp) {
            buffer = i;
            victim_stamp = page_last_use[i];
        }
    }
    write_page(buffer);
    buffer_of_page[page_first_record[buffer] / PAGE_RECORDS] = -1;
    place_of_page[page_first_record[buffer] / PAGE_RECORDS] = RecordPlace{0, nullptr};
    page_first_record[buffer] = page * PAGE_RECORDS;
    buffer_of_page[page] = static_cast<std::int8_t>(buffer);
    place_of_page[page] = place_in(buffer, page);
    read_page(buffer);
    return buffer;
}
}  // namespace

void page_in(std::int32_t page) { replace_page(page); }

StampedWalk stamped_walk_begin() {
    RecentBuffers& b = recent_buffers;
    const std::int32_t recent_first = b.a_is_recent ? b.a_first : b.b_first;
    const std::int32_t older_first = b.a_is_recent ? b.b_first : b.a_first;
    if (older_first != NO_BUFFER_FIRST) page_last_use[buffer_of_page[older_first / PAGE_RECORDS]] = ++access_clock;
    if (recent_first != NO_BUFFER_FIRST) page_last_use[buffer_of_page[recent_first / PAGE_RECORDS]] = ++access_clock;
    return StampedWalk{access_clock, access_clock, place_of_page};
}

void stamped_walk_end(const StampedWalk& w) {
    access_clock = w.clock;
    if (counting_fetches) fetch_count += static_cast<std::uint32_t>(w.clock - w.first_clock);
    // The two of the highest stamps are the two used last, the highest the recent one.
    int first = -1, second = -1;
    for (int i = 0; i < pages_in_memory; ++i) {
        if (first < 0 || page_last_use[i] > page_last_use[first]) {
            second = first;
            first = i;
        } else if (second < 0 || page_last_use[i] > page_last_use[second]) {
            second = i;
        }
    }
    RecentBuffers& b = recent_buffers;
    b = RecentBuffers{NO_BUFFER_FIRST, nullptr, NO_BUFFER_FIRST, nullptr, true};
    if (first >= 0) {
        b.a_first = page_first_record[first];
        b.a_records = page_buffers[first];
    }
    if (second >= 0) {
        b.b_first = page_first_record[second];
        b.b_records = page_buffers[second];
    }
}

std::uint8_t* record_miss(std::int32_t n) {
    RecentBuffers& b = recent_buffers;
    std::int32_t& recent_first = b.a_is_recent ? b.a_first : b.b_first;
    std::int32_t& older_first = b.a_is_recent ? b.b_first : b.a_first;
    // The order of last use: the older slot, then the recent one, after every buffer before.
    if (older_first != NO_BUFFER_FIRST) page_last_use[buffer_of_page[older_first / PAGE_RECORDS]] = ++access_clock;
    page_last_use[buffer_of_page[recent_first / PAGE_RECORDS]] = ++access_clock;
    const int buffer = replace_page(n / PAGE_RECORDS);
    older_first = page_first_record[buffer];
    (b.a_is_recent ? b.b_records : b.a_records) = page_buffers[buffer];
    b.a_is_recent = !b.a_is_recent;
    return page_buffers[buffer] + std::size_t(n - page_first_record[buffer]) * RECORD_SIZE;
}

namespace {
void describe_open_failure(const OpenResult& r) {
    switch (r.failure) {
        case OpenFailure::in_use:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "%s is in use by another run in this directory.", SCRATCH_FILE_NAME);
            break;
        case OpenFailure::symbolic_link:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "%s is a symbolic link; it was left alone.", SCRATCH_FILE_NAME);
            break;
        case OpenFailure::many_names:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "%s has more than one name (a hard link); it was left alone.",
                          SCRATCH_FILE_NAME);
            break;
        case OpenFailure::not_a_file:
            std::snprintf(failure_reason, sizeof failure_reason,
                          "%s is not a regular file; it was left alone.", SCRATCH_FILE_NAME);
            break;
        default:
            std::snprintf(failure_reason, sizeof failure_reason, "cannot create %s: %s.",
                          SCRATCH_FILE_NAME, std::strerror(r.error));
            break;
    }
}
}  // namespace

bool store_failed() { return failure_reason[0] != '\0'; }
const char* store_failure_reason() { return failure_reason; }

bool open_scratch_file() {
    if (scratch_handle >= 0) return true;
    failure_reason[0] = '\0';
    OpenResult opened = file_open_scratch(SCRATCH_FILE_NAME);
    if (opened.handle < 0) {
        describe_open_failure(opened);
        return false;
    }
    scratch_handle = opened.handle;
    return true;
}

FillResult fill_scratch_file(std::int32_t record_count) {
    if (!open_scratch_file()) return FillResult::cannot_create;
    failure_reason[0] = '\0';
    store_counters = StoreCounters{};
    recent_buffers = RecentBuffers{0, nullptr, NO_BUFFER_FIRST, nullptr, true};
    pages_in_memory = 0;
    access_clock = 0;
    fetch_count = 0;
    // The sort looks a level ahead, up to twice as far as the last record.
    const std::size_t pages = static_cast<std::size_t>(record_count > 0 ? (2 * std::int64_t{record_count} + 3) / PAGE_RECORDS + 1 : 1);
    page_table.assign(pages, -1);
    buffer_of_page = page_table.data();
    place_table.assign(pages, RecordPlace{0, nullptr});
    place_of_page = place_table.data();
    std::int32_t s = 0;
    bool failed = false;
    while (s < record_count && !failed) {
        if (pages_in_memory < PAGE_BUFFERS) {
            ++access_clock;
            std::memset(page_buffers[pages_in_memory], 0, PAGE_BYTES);
            page_first_record[pages_in_memory] = s;
            page_last_use[pages_in_memory] = access_clock;
            buffer_of_page[s / PAGE_RECORDS] = static_cast<std::int8_t>(pages_in_memory);
            place_of_page[s / PAGE_RECORDS] = place_in(pages_in_memory, s / PAGE_RECORDS);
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
    // The last buffer the fill stamped is the one its last step used.
    if (pages_in_memory > 0) {
        recent_buffers.a_first = page_first_record[pages_in_memory - 1];
        recent_buffers.a_records = page_buffers[pages_in_memory - 1];
        // The buffer stamped before it is the second most recent.
        if (pages_in_memory > 1) {
            recent_buffers.b_first = page_first_record[pages_in_memory - 2];
            recent_buffers.b_records = page_buffers[pages_in_memory - 2];
        }
    }
    return FillResult::success;
}

void close_scratch_file() {
    if (scratch_handle >= 0) file_empty(scratch_handle);
    // Deleted while the lock is still ours: closed first, another run could lock the file
    // in between and lose it.
    file_delete_scratch(SCRATCH_FILE_NAME);
    if (scratch_handle >= 0) file_close(scratch_handle);
    scratch_handle = -1;
}
