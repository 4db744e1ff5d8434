// The store's program-wide state, apart from its paging so that the measuring build of
// bench/plain_store.cpp shares it.
#include "store/store.h"

std::uint8_t** page_buffers = nullptr;
std::int32_t page_first_record[PAGE_BUFFERS];
std::int32_t page_last_use[PAGE_BUFFERS];
std::int16_t pages_in_memory = 0;
std::int32_t access_clock = 0;
bool counting_fetches = true;
std::uint64_t fetch_count = 0;
std::int8_t* buffer_of_page = nullptr;
RecordPlace* place_of_page = nullptr;
StoreCounters store_counters;

RecentBuffers recent_buffers{0, nullptr, NO_BUFFER_FIRST, nullptr, true};
