// Depth sort: an in-place heap sort of the (depth, row, column) triples, farthest first.
//
// The plain heap sort it is (model_sort in tests/relief/sort_test.cpp, to which the tests hold
// this one's order and its fetches, one by one):
//
//     l = count / 2; ir = count - 1; t = a[0]
//     loop:
//         if ir <= 0: a[0] = t; stop
//         if l > 0: l -= 1; t = a[l]                       (building the heap)
//         else: t = a[ir]; a[ir] = a[0]; ir -= 1            (taking the root out)
//               if ir <= 0: continue
//         i = l; j = 2 l + 1                                 (the sift of t from i down)
//         while j <= ir:
//             if j != ir and a[j + 1] < a[j]: j += 1
//             if not a[j] < t: break
//             a[i] = a[j]; i = j; j = 2 j + 1
//         a[i] = t
//
// sort_draw_list is the outer loop; the sift is split in two: sift_in_first_page near the root,
// where record i and both its children lie in page 0, and sift_across_pages below, which looks
// each level's page up a level ahead.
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

// Where the sift stands: record i (its place and address), fetched as the sift's start or as the
// child that moved up and fetched again only to be written, and i's left child j.
struct Sift {
    RecordPlace place_i;
    std::uint8_t* record_i;
    std::int32_t left_n;
};

// The sift while both children lie in page 0 with record i, before TOP_END (the last record of
// both), where it starts: every fetch there is in the buffer of the one before, which already
// holds the latest stamp. True when the sift ended there, with T not yet put. (A do loop behind
// the caller's test, and the put written twice in the caller: so shaped, the sort runs about
// 5 instructions a heap step fewer than as a while loop and one put.)
[[gnu::always_inline]] inline bool sift_in_first_page(StampedWalk& walk, Sift& s, double key_t,
                                                      std::int32_t top_end) {
    do {
        std::uint8_t* const left = record_in_place(s.place_i, s.left_n);
        const std::uint8_t* const right = left + RECORD_SIZE;
        stamped_same_buffer(walk, 3);
        const std::uint32_t right_wins = key_of(right) < key_of(left) ? 1 : 0;
        std::uint8_t* const child = left + RECORD_SIZE * right_wins;
        if (!(key_of(child) < key_t)) return true;
        stamped_same_buffer(walk, 1);
        copy_triple(s.record_i, child);
        s.record_i = child;
        s.left_n = 2 * (s.left_n + static_cast<std::int32_t>(right_wins)) + 1;
    } while (s.left_n < top_end);
    return false;
}

// The rest of the sift, down to the heap's end IR, each child fetched at its place.
[[gnu::always_inline]] inline void sift_across_pages(StampedWalk& walk, Sift& s, double key_t,
                                                     std::int32_t ir) {
    // The left child of i, its place, and whether its right sibling lies on another page.
    RecordPlace place_left = place_of(walk, s.left_n);
    bool pair_apart = records_apart(s.left_n, 2);
    while (s.left_n <= ir) {
        std::uint8_t* const left = stamped_fetch(walk, place_left, s.left_n);
        std::uint8_t* child = left;
        RecordPlace place_child = place_left;
        std::uint32_t right_wins = 0;
        if (s.left_n != ir) {
            if (!pair_apart) [[likely]] {
                // Both children in the left one's buffer, where the winner's fetch stays too.
                // Of two equal children the left one wins; no branch: which wins cannot be
                // foreseen.
                const std::uint8_t* const right = left + RECORD_SIZE;
                stamped_same_buffer(walk, 2);
                right_wins = key_of(right) < key_of(left) ? 1 : 0;
                child = left + RECORD_SIZE * right_wins;
            } else {
                RecordPlace place_right = place_of(walk, s.left_n + 1);
                const std::uint8_t* const right = stamped_fetch(walk, place_right, s.left_n + 1);
                right_wins = key_of(right) < key_of(left) ? 1 : 0;
                const std::int32_t winner = s.left_n + static_cast<std::int32_t>(right_wins);
                place_child = place_of(walk, winner);
                child = stamped_fetch(walk, place_child, winner);
            }
        }
        // The next level's children, whichever child wins, looked up before it is known: the
        // four records from the left one's left child on, nearly always on one page.
        const std::int32_t grandchild = 2 * s.left_n + 1;
        const RecordPlace place_next = place_of(walk, grandchild);
        const bool next_apart = records_apart(grandchild, 4);
        if (!(key_of(child) < key_t)) return;
        stamp_again(walk, s.place_i);
        copy_triple(s.record_i, child);
        s.record_i = child;
        s.place_i = place_child;
        s.left_n = grandchild + 2 * static_cast<std::int32_t>(right_wins);
        if (!next_apart) [[likely]] {
            place_left = place_next;
            pair_apart = false;
        } else {
            place_left = place_of(walk, s.left_n);
            pair_apart = records_apart(s.left_n, 2);
        }
    }
}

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
        Sift s;
        if (l > 0) {
            l = l - 1;
            s.place_i = place_of(walk, l);
            s.record_i = stamped_fetch(walk, s.place_i, l);
            take_triple(t, s.record_i);
        } else {
            // The end of the heap is fetched before the root whose triple moves into it.
            RecordPlace place_end = place_of(walk, ir);
            std::uint8_t* const end = stamped_fetch(walk, place_end, ir);
            take_triple(t, end);
            s.place_i = place_of(walk, 0);
            s.record_i = stamped_fetch(walk, s.place_i, 0);
            copy_triple(end, s.record_i);
            ir = ir - 1;
            if (ir <= 0) continue;
        }
        const double key_t = key_of(t.bytes.data());
        s.left_n = 2 * l + 1;
        const std::int32_t top_end = below_first_page_end(ir);
        if (s.left_n < top_end && sift_in_first_page(walk, s, key_t, top_end)) {
            stamp_again(walk, s.place_i);
            put_triple(s.record_i, t);
            continue;
        }
        sift_across_pages(walk, s, key_t, ir);
        stamp_again(walk, s.place_i);
        put_triple(s.record_i, t);
    }
}
