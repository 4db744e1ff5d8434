// The store of the measuring build wendril_plain: every record in one zeroed block, no page
// buffers in use, no scratch file. It does the computation of a run without the paging a run
// must do, so that the floor under a run can be timed; the program never contains it.
#include <cstdlib>

#include "store/store.h"

#ifndef WENDRIL_PLAIN_STORE
#error "plain_store.cpp belongs to the measuring build only"
#endif

// No file to lock: a second measuring run in the same directory takes nothing from the first.
bool open_scratch_file() { return true; }

FillResult fill_scratch_file(std::int32_t record_count) {
    store_state.counters = StoreCounters{};
    store_state.fetch_count = 0;
    std::free(store_state.plain_records);
    store_state.plain_records = static_cast<std::uint8_t*>(
        std::calloc(static_cast<std::size_t>(record_count > 0 ? record_count : 1), RECORD_SIZE));
    return store_state.plain_records != nullptr ? FillResult::success : FillResult::cannot_create;
}

std::uint8_t* record_miss(std::int32_t n) { return store_state.plain_records + std::size_t(n) * RECORD_SIZE; }

void page_in(std::int32_t) {}
StampedWalk stamped_walk_begin() { return StampedWalk{0, 0, nullptr}; }
void stamped_walk_end(const StampedWalk& w) {
    if (store_state.counting_fetches) store_state.fetch_count += static_cast<std::uint32_t>(w.clock - w.first_clock);
}

void close_scratch_file() {
    std::free(store_state.plain_records);
    store_state.plain_records = nullptr;
}

bool store_failed() { return store_state.plain_records == nullptr; }
const char* store_failure_reason() { return "no memory for the records."; }
bool store_invariants_hold() { return store_state.plain_records != nullptr; }
