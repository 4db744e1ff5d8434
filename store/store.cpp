/*
 * Keeps a file of records usable through a limited set of page buffers, evicting the least
 * recently used one when another page is wanted. fill_scratch_file must succeed first: it writes
 * zeroed pages, sizes the page tables and seeds the buffers. Later record_miss and page_in bring
 * pages in, each writing the victim back before reading over it. Two recent slots name the buffers
 * used last, and their stamps are brought up to date late, at the next miss or when a stamped walk
 * begins. A file error does not stop the paging; the first is kept as text for store_failed.
 */
#include "store/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace {
StoreState& st = store_state;
// -1 means no file is open; open_scratch_file and close_scratch_file both go by the sign.
int scratch_handle = -1;
// Paging cannot report to its callers, so the first failure is kept for the driver.
char failure_reason[160];

void remember_failure(const char* what) {
    if (failure_reason[0] != '\0') return;
    // An errno of 0 comes from a short write that set no error, which is taken as a full disk.
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == 0)
        std::snprintf(failure_reason, sizeof failure_reason, "not enough disk space.");
    else
        std::snprintf(failure_reason, sizeof failure_reason, "%s %s failed: %s.", what,
                      SCRATCH_FILE_NAME, std::strerror(errno));
}

void write_page(int buffer) {
    ++st.counters.page_writes;
    // Cleared so that a short write, which may leave errno alone, is not explained by an older
    // error.
    errno = 0;
    long n = file_write_at(scratch_handle, std::int64_t{RECORD_SIZE} * st.page_first_record[buffer],
                           st.page_buffers[buffer], PAGE_BYTES);
    if (n != PAGE_BYTES) remember_failure(n < 0 && errno == EINVAL ? "seeking in" : "writing");
}

void read_page(int buffer) {
    ++st.counters.page_reads;
    errno = 0;
    long n = file_read_at(scratch_handle, std::int64_t{RECORD_SIZE} * st.page_first_record[buffer],
                          st.page_buffers[buffer], PAGE_BYTES);
    if (n != PAGE_BYTES) {
        // Left at 0, errno would make remember_failure report a full disk for a read.
        if (n >= 0 && errno == 0) errno = EIO;  // the file is shorter than it was written
        remember_failure(errno == EINVAL ? "seeking in" : "reading");
    }
}

// For each page, the buffer that holds it or -1. The store state keeps raw pointers into this
// vector and place_table, so whoever resizes them must set those pointers again, as
// fill_scratch_file does.
std::vector<std::int8_t> page_table;
std::vector<RecordPlace> place_table;

// The origin is the buffer's address less the page's byte offset in the file, so adding a byte
// offset counted from the file's start lands inside the buffer. For page 3 the origin lies 3 *
// PAGE_BYTES below the buffer. The sum is done on unsigned integers, where going below zero wraps
// and the later addition wraps back.
RecordPlace place_in(int buffer, std::int32_t page) {
    return RecordPlace{reinterpret_cast<std::uintptr_t>(st.page_buffers[buffer]) - std::uintptr_t(page) * PAGE_BYTES,
                       &st.page_last_use[buffer]};
}

}  // namespace

namespace {
// The victim is the lowest-numbered buffer of least stamp.
int replace_page(std::int32_t page) {
    int buffer = 0;
    std::int32_t victim_stamp = st.page_last_use[0];
    for (int i = 1; i < st.pages_in_memory; ++i) {
        if (st.page_last_use[i] < victim_stamp) {
            buffer = i;
            victim_stamp = st.page_last_use[i];
        }
    }
    // There is no dirty mark, so the victim is written back even if unchanged. This has to come
    // before page_first_record changes, because write_page takes its file offset from there.
    write_page(buffer);
    // The old page is struck from both tables while page_first_record still names it.
    st.buffer_of_page[st.page_first_record[buffer] / PAGE_RECORDS] = -1;
    st.place_of_page[st.page_first_record[buffer] / PAGE_RECORDS] = RecordPlace{0, nullptr};
    st.page_first_record[buffer] = page * PAGE_RECORDS;
    st.buffer_of_page[page] = static_cast<std::int8_t>(buffer);
    st.place_of_page[page] = place_in(buffer, page);
    // The offset now comes from the new page_first_record, so the read follows its update.
    read_page(buffer);
    return buffer;
}
}  // namespace

// Leaves the stamps and the recent slots as they were; stamped_walk_end rebuilds the slots from
// the stamps.
void page_in(std::int32_t page) { replace_page(page); }

namespace {
// A filled slot must start on a page boundary, and the page table must lead from its page back to
// the very buffer it points to. The range checks come before the table entry is used as an index.
bool slot_holds_a_buffer(std::int32_t first, const std::uint8_t* records) {
    if (first == NO_BUFFER_FIRST) return true;
    if (first < 0 || first % PAGE_RECORDS != 0) return false;
    const std::size_t page = static_cast<std::size_t>(first / PAGE_RECORDS);
    if (page >= page_table.size() || page_table[page] < 0 || page_table[page] >= st.pages_in_memory) return false;
    return st.page_buffers[page_table[page]] == records;
}
}  // namespace

// Checks the bookkeeping without changing it. It also holds between a miss and the late stamping,
// since a new page inherits a stamp that no other buffer has.
bool store_invariants_hold() {
    // 1. The buffers in use, each on a page of the file.
    if (st.pages_in_memory < 0 || st.pages_in_memory > PAGE_BUFFERS) return false;
    if (st.pages_in_memory > 0 && (st.buffer_of_page != page_table.data() || st.place_of_page != place_table.data()))
        return false;
    for (int i = 0; i < st.pages_in_memory; ++i) {
        const std::int32_t first = st.page_first_record[i];
        if (first < 0 || first % PAGE_RECORDS != 0 || static_cast<std::size_t>(first / PAGE_RECORDS) >= page_table.size())
            return false;
    }
    // 2 and 3. The page table and the places, page by page.
    for (std::size_t p = 0; p < page_table.size(); ++p) {
        const int buffer = page_table[p];
        if (buffer < 0) {
            // An absent page needs the exact empty values in both tables, and no buffer may still
            // claim it.
            if (buffer != -1 || place_table[p].origin != 0 || place_table[p].last_use != nullptr) return false;
            for (int i = 0; i < st.pages_in_memory; ++i)
                if (static_cast<std::size_t>(st.page_first_record[i] / PAGE_RECORDS) == p) return false;
            continue;
        }
        if (buffer >= st.pages_in_memory || static_cast<std::size_t>(st.page_first_record[buffer] / PAGE_RECORDS) != p)
            return false;
        const RecordPlace want = place_in(buffer, static_cast<std::int32_t>(p));
        if (place_table[p].origin != want.origin || place_table[p].last_use != want.last_use) return false;
    }
    // 4. The stamps.
    for (int i = 0; i < st.pages_in_memory; ++i) {
        // Distinct stamps leave no ties in the choice of a victim or of the two recent buffers.
        if (st.page_last_use[i] <= 0 || st.page_last_use[i] > st.access_clock) return false;
        for (int j = 0; j < i; ++j)
            if (st.page_last_use[i] == st.page_last_use[j]) return false;
    }
    // 5. The recent slots.
    if (st.pages_in_memory == 0) return true;
    const RecentBuffers& b = st.recent_buffers;
    if (!slot_holds_a_buffer(b.a_first, b.a_records) || !slot_holds_a_buffer(b.b_first, b.b_records)) return false;
    if (b.a_first != NO_BUFFER_FIRST && b.a_first == b.b_first) return false;
    if (st.pages_in_memory >= 2 && (b.a_first == NO_BUFFER_FIRST || b.b_first == NO_BUFFER_FIRST)) return false;
    return true;
}

StampedWalk stamped_walk_begin() {
    RecentBuffers& b = st.recent_buffers;
    const std::int32_t recent_first = b.a_is_recent ? b.a_first : b.b_first;
    const std::int32_t older_first = b.a_is_recent ? b.b_first : b.a_first;
    // The older slot is stamped first so that the recent one ends higher: from clock 10 they get
    // 11 and 12.
    if (older_first != NO_BUFFER_FIRST) st.page_last_use[st.buffer_of_page[older_first / PAGE_RECORDS]] = ++st.access_clock;
    if (recent_first != NO_BUFFER_FIRST) st.page_last_use[st.buffer_of_page[recent_first / PAGE_RECORDS]] = ++st.access_clock;
    // Both clocks start after these two stamps, which therefore do not count as fetches. A walk
    // begun at 12 and ended at 17 adds 5 to fetch_count.
    return StampedWalk{st.access_clock, st.access_clock, st.place_of_page};
}

void stamped_walk_end(const StampedWalk& w) {
    st.access_clock = w.clock;
    if (st.counting_fetches) st.fetch_count += static_cast<std::uint32_t>(w.clock - w.first_clock);
    // The two of the highest stamps are the two used last, the highest the recent one.
    int first = -1, second = -1;
    for (int i = 0; i < st.pages_in_memory; ++i) {
        // A new highest pushes the former one down to second. Stamps 5, 9, 7 give first = 0, then
        // first = 1 with second = 0, then second = 2.
        if (first < 0 || st.page_last_use[i] > st.page_last_use[first]) {
            second = first;
            first = i;
        } else if (second < 0 || st.page_last_use[i] > st.page_last_use[second]) {
            second = i;
        }
    }
    RecentBuffers& b = st.recent_buffers;
    b = RecentBuffers{NO_BUFFER_FIRST, nullptr, NO_BUFFER_FIRST, nullptr, true};
    if (first >= 0) {
        b.a_first = st.page_first_record[first];
        b.a_records = st.page_buffers[first];
    }
    if (second >= 0) {
        b.b_first = st.page_first_record[second];
        b.b_records = st.page_buffers[second];
    }
}

// Expects the recent slot to be filled and the page of record n to be in no buffer. The result
// points into a buffer, so it goes stale once that buffer is given to another page.
std::uint8_t* record_miss(std::int32_t n) {
    RecentBuffers& b = st.recent_buffers;
    std::int32_t& recent_first = b.a_is_recent ? b.a_first : b.b_first;
    std::int32_t& older_first = b.a_is_recent ? b.b_first : b.a_first;
    // The order of last use: the older slot, then the recent one, after every buffer before.
    if (older_first != NO_BUFFER_FIRST) st.page_last_use[st.buffer_of_page[older_first / PAGE_RECORDS]] = ++st.access_clock;
    // With the highest stamp, the recent buffer cannot be the victim while two or more are in use.
    st.page_last_use[st.buffer_of_page[recent_first / PAGE_RECORDS]] = ++st.access_clock;
    const int buffer = replace_page(n / PAGE_RECORDS);
    // The references were bound before the flip below, so the new page takes the older slot, which
    // then becomes the recent one. The former older buffer stays in memory unless it was the
    // victim.
    older_first = st.page_first_record[buffer];
    (b.a_is_recent ? b.b_records : b.a_records) = st.page_buffers[buffer];
    b.a_is_recent = !b.a_is_recent;
    return st.page_buffers[buffer] + std::size_t(n - st.page_first_record[buffer]) * RECORD_SIZE;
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

// Paging carries on after an error with whatever the buffers hold, so ask here before relying on
// the records.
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
    // Needed even after open_scratch_file, which returns early without clearing when the file is
    // already open.
    failure_reason[0] = '\0';
    st.counters = StoreCounters{};
    st.recent_buffers = RecentBuffers{0, nullptr, NO_BUFFER_FIRST, nullptr, true};
    st.pages_in_memory = 0;
    st.access_clock = 0;
    st.fetch_count = 0;
    // The sort looks a level ahead, up to twice as far as the last record.
    const std::size_t pages = static_cast<std::size_t>(record_count > 0 ? (2 * std::int64_t{record_count} + 3) / PAGE_RECORDS + 1 : 1);
    page_table.assign(pages, -1);
    st.buffer_of_page = page_table.data();
    place_table.assign(pages, RecordPlace{0, nullptr});
    st.place_of_page = place_table.data();
    std::int32_t s = 0;
    bool failed = false;
    while (s < record_count && !failed) {
        // The first pages stay in memory as they are written, zeroed like their copies in the
        // file, so they need no read afterwards.
        if (st.pages_in_memory < PAGE_BUFFERS) {
            ++st.access_clock;
            std::memset(st.page_buffers[st.pages_in_memory], 0, PAGE_BYTES);
            st.page_first_record[st.pages_in_memory] = s;
            st.page_last_use[st.pages_in_memory] = st.access_clock;
            st.buffer_of_page[s / PAGE_RECORDS] = static_cast<std::int8_t>(st.pages_in_memory);
            st.place_of_page[s / PAGE_RECORDS] = place_in(st.pages_in_memory, s / PAGE_RECORDS);
            ++st.pages_in_memory;
        }
        // Buffer 0 holds zeroed records throughout the fill.
        long n = file_append(scratch_handle, st.page_buffers[0], PAGE_BYTES);
        ++st.counters.fill_pages;
        if (n < PAGE_BYTES) failed = true;
        // The file grows by whole pages, so the last one may reach past record_count.
        s += PAGE_RECORDS;
    }
    if (failed) {
        std::snprintf(failure_reason, sizeof failure_reason, "not enough disk space.");
        return FillResult::no_disk_space;
    }
    // The last buffer the fill stamped is the one its last step used.
    if (st.pages_in_memory > 0) {
        st.recent_buffers.a_first = st.page_first_record[st.pages_in_memory - 1];
        st.recent_buffers.a_records = st.page_buffers[st.pages_in_memory - 1];
        // The buffer stamped before it is the second most recent.
        if (st.pages_in_memory > 1) {
            st.recent_buffers.b_first = st.page_first_record[st.pages_in_memory - 2];
            st.recent_buffers.b_records = st.page_buffers[st.pages_in_memory - 2];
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
    // Lets a later open_scratch_file open the file anew.
    scratch_handle = -1;
}
