// Memory service: blocks for the work arrays.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

void* memory_obtain(std::size_t bytes);  // nullptr when the block cannot be had
void memory_release(void* block);
// Memory ran out where the caller cannot go on without it: what operator new does then (the
// program ends the run with its out-of-memory message). Returns when nothing is set for it.
void memory_exhausted();
// Whether a library's REASON for a failure is that memory ran out, in the words the dynamic
// loader and the C library use for it.
bool memory_ran_out_in(const std::string& reason);

// Test hooks. The Nth request from now fails (1 = the next one); 0 turns failures off.
void memory_fail_request(long nth);
struct MemoryEvent {
    bool obtained;  // false: released
    void* block;
    std::size_t bytes;  // 0 for releases
};
// While tracing, every obtain and release is recorded in order.
void memory_trace(bool on);
const std::vector<MemoryEvent>& memory_events();
