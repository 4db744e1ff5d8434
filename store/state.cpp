// The store's program-wide state, apart from its paging so that the measuring build of
// bench/plain_store.cpp shares it.
#include "store/store.h"

StoreState store_state{
    .page_buffers = nullptr,
    .page_first_record = {},
    .page_last_use = {},
    .pages_in_memory = 0,
    .access_clock = 0,
    .buffer_of_page = nullptr,
    .place_of_page = nullptr,
    .recent_buffers = RecentBuffers{0, nullptr, NO_BUFFER_FIRST, nullptr, true},
    .counters = StoreCounters{},
    .counting_fetches = true,
    .fetch_count = 0,
    .plain_records = nullptr,
};
