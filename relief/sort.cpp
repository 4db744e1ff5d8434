// Depth sort: an in-place heap sort of the (depth, row, column) triples, farthest first.
#include <array>
#include <cstdint>
#include <cstring>

#include "program/program.h"
#include "relief/relief.h"
#include "store/store.h"

namespace {

// A triple held outside the store, as its record bytes, so the key moves bit for bit.
struct Triple {
    std::array<std::uint8_t, RECORD_SIZE> bytes;
};

void take_triple(Triple& t, const std::uint8_t* record) { copy_triple(t.bytes.data(), record); }
void put_triple(std::uint8_t* record, const Triple& t) { copy_triple(record, t.bytes.data()); }
double key_of(const std::uint8_t* record) { return read_depth(record); }

}  // namespace

void sort_draw_list(std::int32_t record_count) {
    std::int32_t l = record_count / 2;
    std::int32_t ir = record_count - 1;
    RecordWalk walk = walk_begin();
    Triple t{};
    take_triple(t, walk_record(walk, 0));

    for (;;) {
        if (ir <= 0) {
            put_triple(walk_record(walk, 0), t);
            walk_end(walk);
            return;
        }
        advance_spinner();
        if (l > 0) {
            l = l - 1;
            take_triple(t, walk_record(walk, l));
        } else {
            // The end of the heap is fetched before the root whose triple moves into it.
            std::uint8_t* end = walk_record(walk, ir);
            take_triple(t, end);
            copy_triple(end, walk_record(walk, 0));
            ir = ir - 1;
            if (ir <= 0) continue;
        }

        const double key_t = key_of(t.bytes.data());
        std::int32_t i = l;
        std::int32_t j = l;
        for (;;) {
            i = j;
            j = 2 * j + 1;
            if (j > ir) break;
            const std::uint8_t* child;
            if (j != ir) {
                std::uint32_t entry;
                const std::uint8_t* left = walk_record(walk, j, entry);
                // Of two equal children the left one wins. No branch: which wins cannot be foreseen.
                if (entry + 1 < PAGE_RECORDS) {
                    // Both children in the buffer of the left one, which the winner's fetch stays in.
                    const std::uint8_t* right = walk_same_buffer(walk, left + RECORD_SIZE);
                    const int right_wins = key_of(right) < key_of(left) ? 1 : 0;
                    j = j + right_wins;
                    child = walk_same_buffer(walk, left + RECORD_SIZE * right_wins);
                } else {
                    const std::uint8_t* right = walk_record(walk, j + 1);
                    j = j + (key_of(right) < key_of(left) ? 1 : 0);
                    child = walk_record(walk, j);
                }
            } else {
                child = walk_record(walk, j);
            }
            if (!(key_of(child) < key_t)) break;
            copy_triple(walk_record(walk, i), child);
        }
        put_triple(walk_record(walk, i), t);
    }
}
