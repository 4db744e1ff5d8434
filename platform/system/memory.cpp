/*
 * Hands out malloc blocks, with a countdown that can make one request fail and a log of obtains
 * and releases, both in plain globals without a lock.
 */
#include "platform/system/memory.h"

#include <cstdlib>
#include <new>

namespace {
long fail_countdown = 0;
bool tracing = false;
std::vector<MemoryEvent> events;
}  // namespace

void* memory_obtain(std::size_t bytes) {
    // Set to 2, the next request takes it to 1 and goes on to malloc, the one after reaches 0 and
    // fails; then it stays off.
    if (fail_countdown > 0 && --fail_countdown == 0) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr && tracing) events.push_back({true, block, bytes});
    return block;
}

void memory_release(void* block) {
    if (tracing) events.push_back({false, block, 0});
    std::free(block);
}

void memory_fail_request(long nth) { fail_countdown = nth; }

void memory_trace(bool on) {
    tracing = on;
    if (on) events.clear();
}

const std::vector<MemoryEvent>& memory_events() { return events; }

void memory_exhausted() {
    std::new_handler handler = std::get_new_handler();
    if (handler != nullptr) handler();
}

bool memory_ran_out_in(const std::string& reason) {
    return reason.find("out of memory") != std::string::npos || reason.find("Cannot allocate memory") != std::string::npos;
}
