// Paged record store: the relief's point records in the scratch file, eight pages in memory.
//
// What holds between phases (outside every walk); store_invariants_hold() checks 1 to 5, the
// store's tests and the sanitizer build call it after every phase:
//  1. Buffers 0 .. pages_in_memory - 1 are in use, at most PAGE_BUFFERS; buffer i holds the page
//     that starts at record page_first_record[i], a multiple of PAGE_RECORDS.
//  2. buffer_of_page[p] is the buffer that holds page p, or -1: no two buffers hold one page.
//  3. place_of_page[p] is, for page p in buffer i, the origin page_buffers[i] - p * PAGE_BYTES
//     and &page_last_use[i]; {0, null} for a page in no buffer.
//  4. The buffers' stamps (page_last_use) are distinct, positive and none above access_clock;
//     their order is the order of last use, but for the two recent buffers (5), which take their
//     stamps only when a fetch goes elsewhere. A miss replaces the buffer of least stamp.
//  5. Each recent slot is empty (NO_BUFFER_FIRST) or names a buffer in use, its first record and
//     records alike; two filled slots name two buffers; with two or more buffers in use, both
//     are filled.
//  6. A page in no buffer is in the scratch file as it was last written (the tests' LRU model
//     holds the paging to it); a walk's slots in its locals are the truth between its begin and
//     end, recent_buffers outside; the first failure is kept until close_scratch_file.
#pragma once
#include <cstdint>

#include "store/record.h"

constexpr int PAGE_BUFFERS = 8;
constexpr int PAGE_RECORDS = 1820;
constexpr int PAGE_BYTES = PAGE_RECORDS * RECORD_SIZE;
constexpr const char* SCRATCH_FILE_NAME = "WENDRIL.MEM";

// Where the records of a page lie, for every page the sort may look up: an origin such that
// record n of the page lies at origin + 18 n (modulo the address width), and its buffer's
// page_last_use, or null for a page in no buffer.
struct RecordPlace {
    std::uintptr_t origin;
    std::int32_t* last_use;
};

// Counters for tests and benchmarks, since the last fill.
struct StoreCounters {
    std::uint64_t page_reads;
    std::uint64_t page_writes;  // replacements, not the fill
    std::uint64_t fill_pages;
};

// The two buffers used last, in two slots that stay where they are, and which slot was used
// last. A fetch in either slot changes nothing but that flag; only a fetch elsewhere moves the
// access clock. An empty slot's first record lies so far from every record that none falls in it.
struct RecentBuffers {
    std::int32_t a_first;
    std::uint8_t* a_records;
    std::int32_t b_first;
    std::uint8_t* b_records;
    bool a_is_recent;
};
constexpr std::int32_t NO_BUFFER_FIRST = INT32_MIN;

// The store's program-wide state (store/state.cpp), the one instance being store_state. The
// measuring build of bench/plain_store.cpp shares it and uses plain_records alone.
struct StoreState {
    // Obtained by the work-array allocation, PAGE_BUFFERS blocks of PAGE_BYTES.
    std::uint8_t** page_buffers;
    std::int32_t page_first_record[PAGE_BUFFERS];
    std::int32_t page_last_use[PAGE_BUFFERS];
    std::int16_t pages_in_memory;
    // Advanced by the fill for every buffer it stamps, then for each of the two recent buffers,
    // the older first, when a fetch goes elsewhere, and by the sort's stamped walk for every
    // fetch: stamps keep the order of last use, so the least recently used buffer is still the
    // one of least stamp.
    std::int32_t access_clock;
    // For every page of the file, the buffer that holds it or -1 (2), and where its records lie
    // (3): a lookup, not a scan of the buffers.
    std::int8_t* buffer_of_page;
    RecordPlace* place_of_page;
    RecentBuffers recent_buffers;
    StoreCounters counters;
    // The record_at calls since the last fill, counted while counting is on (it is, unless the
    // program turns it off: only tests and benchmarks read the count).
    bool counting_fetches;
    std::uint64_t fetch_count;
    // The measuring build's every record in one block.
    std::uint8_t* plain_records;
};
extern StoreState store_state;

inline std::uint64_t record_fetches() { return store_state.fetch_count; }
inline void store_count_fetches(bool on) { store_state.counting_fetches = on; }

enum class FillResult { success, no_disk_space, cannot_create };

// Creates (or takes over) the scratch file and takes its lock, so that a second run in the
// same directory is told at once; false, with the reason, when it cannot.
bool open_scratch_file();
// Writes every page with zeroed records, in the scratch file opened before (or opened now).
FillResult fill_scratch_file(std::int32_t record_count);
// Whether invariants 1 to 5 hold; call only outside walks.
bool store_invariants_hold();

// A phase's run of fetches with the two recent buffers held in locals, so that the compiler keeps
// them in registers even across stores into records (which may alias any global); so a walk is
// never passed to a call that is not inlined, and its operations are always inlined. Between
// walk_begin and walk_end, every fetch goes through the walk: nothing else calls record_at.
struct RecordWalk {
    RecentBuffers at;
    std::uint64_t fetches;
};
[[gnu::always_inline]] inline RecordWalk walk_begin() { return RecordWalk{store_state.recent_buffers, 0}; }
[[gnu::always_inline]] inline void walk_end(const RecordWalk& w) {
    store_state.recent_buffers = w.at;
    if (store_state.counting_fetches) store_state.fetch_count += w.fetches;
}
// A fetch of a record whose page is in no buffer, with the slots in recent_buffers; leaves the
// new slots there.
std::uint8_t* record_miss(std::int32_t n);

// The sort's fetches. A heap's sift knows a level ahead which records it may fetch, so it looks
// their page up before it needs it, and every fetch stamps its buffer: no branch on which buffer
// a record lies in, and the same buffer goes out at a miss as with a stamp on every fetch. The
// clock, in a local, advances once a fetch, so it counts them too. A stamped walk starts when the
// two recent buffers have taken their stamps and leaves the two of the highest stamps as the
// recent ones; between its begin and end nothing else fetches.
struct StampedWalk {
    std::int32_t clock;
    std::int32_t first_clock;
    const RecordPlace* places;  // place_of_page
};
StampedWalk stamped_walk_begin();
void stamped_walk_end(const StampedWalk& w);
// Brings PAGE into the least recently used buffer (the lowest-numbered of least stamp).
void page_in(std::int32_t page);
// K fetches in the buffer of the fetch just before: they change no order, only the count.
[[gnu::always_inline]] inline void stamped_same_buffer(StampedWalk& w, int k) { w.clock += k; }
// The address of record N at a place that holds it (looking is no fetch).
[[gnu::always_inline]] inline std::uint8_t* record_in_place(const RecordPlace& p, std::int32_t n) {
    return reinterpret_cast<std::uint8_t*>(p.origin + std::uintptr_t(n) * RECORD_SIZE);
}

// The walks, paged (the program's) or plain (a measuring build's, bench/plain_store.cpp: every
// record in one block, no buffers and no file, the computation of a run without its paging).
#ifndef WENDRIL_PLAIN_STORE
// The address of record N inside a page buffer, valid for at least the seven following fetches.
// Inline: it runs two and a half million times in a run, mostly in one of the last two buffers.
// ENTRY is its place in the page.
[[gnu::always_inline]] inline std::uint8_t* walk_record(RecordWalk& w, std::int32_t n, std::uint32_t& entry) {
    ++w.fetches;
    // Unsigned: n lies below a buffer's first record or beyond its last alike.
    entry = static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(w.at.a_first);
    if (entry < PAGE_RECORDS) {
        w.at.a_is_recent = true;
        return w.at.a_records + std::size_t{entry} * RECORD_SIZE;
    }
    entry = static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(w.at.b_first);
    if (entry < PAGE_RECORDS) {
        w.at.a_is_recent = false;
        return w.at.b_records + std::size_t{entry} * RECORD_SIZE;
    }
    StoreState& s = store_state;
    const std::int32_t page = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) / PAGE_RECORDS);
    const std::int32_t buffer = s.buffer_of_page[page];
    if (buffer < 0) {
        entry = static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(page * PAGE_RECORDS);
        s.recent_buffers = w.at;
        std::uint8_t* const record = record_miss(n);
        w.at = s.recent_buffers;
        return record;
    }
    // Another buffer in memory: it takes the older slot, whose buffer gets the next stamp, after
    // every buffer outside the slots. With fewer than two buffers every fetch is in one slot.
    entry = static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(page * PAGE_RECORDS);
    std::uint8_t* const records = s.page_buffers[buffer];
    if (w.at.a_is_recent) {
        s.page_last_use[s.buffer_of_page[static_cast<std::uint32_t>(w.at.b_first) / PAGE_RECORDS]] = ++s.access_clock;
        w.at.b_first = page * PAGE_RECORDS;
        w.at.b_records = records;
        w.at.a_is_recent = false;
    } else {
        s.page_last_use[s.buffer_of_page[static_cast<std::uint32_t>(w.at.a_first) / PAGE_RECORDS]] = ++s.access_clock;
        w.at.a_first = page * PAGE_RECORDS;
        w.at.a_records = records;
        w.at.a_is_recent = true;
    }
    return records + std::size_t{entry} * RECORD_SIZE;
}
// Whether the record DISTANCE records on from the one at ENTRY of a page lies in that page.
[[gnu::always_inline]] inline bool walk_in_page(std::uint32_t entry, std::int32_t distance) {
    return entry + static_cast<std::uint32_t>(distance) < PAGE_RECORDS;
}
// LIMIT, or the last record of page 0 if that comes first.
[[gnu::always_inline]] inline std::int32_t below_first_page_end(std::int32_t limit) {
    return limit < PAGE_RECORDS - 1 ? limit : PAGE_RECORDS - 1;
}
// Whether the COUNT records from n on lie on more than one page.
[[gnu::always_inline]] inline bool records_apart(std::int32_t n, int count) {
    return static_cast<std::uint32_t>(n) % PAGE_RECORDS + static_cast<std::uint32_t>(count) > PAGE_RECORDS;
}
// Where record n lies. Looking is no fetch.
[[gnu::always_inline]] inline RecordPlace place_of(const StampedWalk& w, std::int32_t n) {
    return w.places[static_cast<std::uint32_t>(n) / PAGE_RECORDS];
}
// The fetch of record N at the place looked up for it; P becomes its place after a miss.
[[gnu::always_inline]] inline std::uint8_t* stamped_fetch(StampedWalk& w, RecordPlace& p, std::int32_t n) {
    if (p.last_use == nullptr) [[unlikely]] {
        const std::uint32_t page = static_cast<std::uint32_t>(n) / PAGE_RECORDS;
        page_in(static_cast<std::int32_t>(page));
        p = w.places[page];
    }
    *p.last_use = ++w.clock;
    return record_in_place(p, n);
}
// A fetch of a record at a place fetched before, since which no fetch has missed.
[[gnu::always_inline]] inline void stamp_again(StampedWalk& w, const RecordPlace& p) { *p.last_use = ++w.clock; }
#else
// No page ends in the plain block, so ENTRY is 0 throughout.
[[gnu::always_inline]] inline std::uint8_t* walk_record(RecordWalk& w, std::int32_t n, std::uint32_t& entry) {
    ++w.fetches;
    entry = 0;
    return store_state.plain_records + std::size_t(n) * RECORD_SIZE;
}
[[gnu::always_inline]] inline bool walk_in_page(std::uint32_t, std::int32_t) { return true; }
[[gnu::always_inline]] inline std::int32_t below_first_page_end(std::int32_t limit) { return limit; }
[[gnu::always_inline]] inline bool records_apart(std::int32_t, int) { return false; }
[[gnu::always_inline]] inline RecordPlace place_of(const StampedWalk&, std::int32_t) {
    return RecordPlace{reinterpret_cast<std::uintptr_t>(store_state.plain_records), nullptr};
}
[[gnu::always_inline]] inline std::uint8_t* stamped_fetch(StampedWalk& w, RecordPlace& p, std::int32_t n) {
    ++w.clock;
    return record_in_place(p, n);
}
[[gnu::always_inline]] inline void stamp_again(StampedWalk& w, const RecordPlace&) { ++w.clock; }
#endif

[[gnu::always_inline]] inline std::uint8_t* walk_record(RecordWalk& w, std::int32_t n) {
    std::uint32_t entry;
    return walk_record(w, n, entry);
}
// A fetch of RECORD, which lies in the buffer of the walk's last fetch: a fetch that changes
// nothing but the count, so its address is known without asking.
[[gnu::always_inline]] inline const std::uint8_t* walk_same_buffer(RecordWalk& w, const std::uint8_t* record) {
    ++w.fetches;
    return record;
}
[[gnu::always_inline]] inline std::uint8_t* walk_same_buffer(RecordWalk& w, std::uint8_t* record) {
    ++w.fetches;
    return record;
}
// One fetch outside a walk.
inline std::uint8_t* record_at(std::int32_t n) {
    RecordWalk w = walk_begin();
    std::uint8_t* const record = walk_record(w, n);
    walk_end(w);
    return record;
}
// Closes the scratch file and deletes it, if this run created it.
void close_scratch_file();

// Why the scratch file could not be created, or why paging failed; empty when all is well.
// Paging failures are remembered until close_scratch_file.
bool store_failed();
const char* store_failure_reason();
