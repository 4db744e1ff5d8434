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
    StampedWalk walk = stamped_walk_begin();
    Triple t{};
    RecordPlace place_0 = place_of(walk, 0);
    take_triple(t, stamped_fetch(walk, place_0, 0));

    for (;;) {
        if (ir <= 0) {
            place_0 = place_of(walk, 0);
            put_triple(stamped_fetch(walk, place_0, 0), t);
            stamped_walk_end(walk);
            return;
        }
        advance_spinner();
        // Record i, where the sift stands, with its place and address: fetched as the sift's
        // start or as the child that moved up, and fetched again only to be written.
        RecordPlace place_i;
        std::uint8_t* record_i;
        if (l > 0) {
            l = l - 1;
            place_i = place_of(walk, l);
            record_i = stamped_fetch(walk, place_i, l);
            take_triple(t, record_i);
        } else {
            // The end of the heap is fetched before the root whose triple moves into it.
            RecordPlace place_end = place_of(walk, ir);
            std::uint8_t* end = stamped_fetch(walk, place_end, ir);
            take_triple(t, end);
            place_i = place_of(walk, 0);
            record_i = stamped_fetch(walk, place_i, 0);
            copy_triple(end, record_i);
            ir = ir - 1;
            if (ir <= 0) continue;
        }

        const double key_t = key_of(t.bytes.data());
        std::int32_t left_n = 2 * l + 1;
        // Near the root, both children lie in page 0 with record i: every fetch there is in
        // the buffer of the one before, which already holds the latest stamp.
        // Both children there and in page 0: the left one before the last record of both.
        const std::int32_t top_end = below_first_page_end(ir);
        if (left_n < top_end) {
            bool left_the_sift = false;
            do {
                const std::uint8_t* left = reinterpret_cast<std::uint8_t*>(place_i.origin + std::uintptr_t(left_n) * RECORD_SIZE);
                const std::uint8_t* right = left + RECORD_SIZE;
                stamped_same_buffer(walk, 3);
                const std::uint32_t right_wins = key_of(right) < key_of(left) ? 1 : 0;
                std::uint8_t* child = const_cast<std::uint8_t*>(left) + RECORD_SIZE * right_wins;
                if (!(key_of(child) < key_t)) {
                    left_the_sift = true;
                    break;
                }
                stamped_same_buffer(walk, 1);
                copy_triple(record_i, child);
                record_i = child;
                left_n = 2 * (left_n + static_cast<std::int32_t>(right_wins)) + 1;
            } while (left_n < top_end);
            if (left_the_sift) {
                stamp_again(walk, place_i);
                put_triple(record_i, t);
                continue;
            }
        }
        // The left child of i, its place, and whether its right sibling lies on another page.
        RecordPlace place_left = place_of(walk, left_n);
        bool pair_apart = records_apart(left_n, 2);
        for (;;) {
            if (left_n > ir) break;
            std::uint8_t* left = stamped_fetch(walk, place_left, left_n);
            std::uint8_t* child = left;
            RecordPlace place_child = place_left;
            std::uint32_t right_wins = 0;
            if (left_n != ir) {
                if (!pair_apart) [[likely]] {
                    // Both children in the left one's buffer, where the winner's fetch stays too.
                    // Of two equal children the left one wins; no branch: which wins cannot be
                    // foreseen.
                    const std::uint8_t* right = left + RECORD_SIZE;
                    stamped_same_buffer(walk, 2);
                    right_wins = key_of(right) < key_of(left) ? 1 : 0;
                    child = left + RECORD_SIZE * right_wins;
                } else {
                    RecordPlace place_right = place_of(walk, left_n + 1);
                    const std::uint8_t* right = stamped_fetch(walk, place_right, left_n + 1);
                    right_wins = key_of(right) < key_of(left) ? 1 : 0;
                    place_child = place_of(walk, left_n + static_cast<std::int32_t>(right_wins));
                    child = stamped_fetch(walk, place_child, left_n + static_cast<std::int32_t>(right_wins));
                }
            }
            // The next level's children, whichever child wins, looked up before it is known: the
            // four records from the left one's left child on, nearly always on one page.
            const std::int32_t grandchild = 2 * left_n + 1;
            const RecordPlace place_next = place_of(walk, grandchild);
            const bool next_apart = records_apart(grandchild, 4);
            if (!(key_of(child) < key_t)) break;
            stamp_again(walk, place_i);
            copy_triple(record_i, child);
            record_i = child;
            place_i = place_child;
            left_n = grandchild + 2 * static_cast<std::int32_t>(right_wins);
            if (!next_apart) [[likely]] {
                place_left = place_next;
                pair_apart = false;
            } else {
                place_left = place_of(walk, left_n);
                pair_apart = records_apart(left_n, 2);
            }
        }
        stamp_again(walk, place_i);
        put_triple(record_i, t);
    }
}
