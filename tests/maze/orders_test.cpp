#include <gtest/gtest.h>

#include <array>
#include <set>

#include "maze/maze.h"

namespace {

// The base direction whose half steps order p tries at position q.
int direction_at(int q, int p) {
    for (int k = 0; k < 6; ++k)
        if (order_drow[q][p] == BASE_DROW[k] && order_dcol[q][p] == BASE_DCOL[k]) return k;
    return -1;
}

std::array<int, 6> directions_of(int p) {
    std::array<int, 6> d;
    for (int q = 0; q < 6; ++q) d[q] = direction_at(q, p);
    return d;
}

class DirectionOrders : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { build_direction_orders(); }
};

TEST_F(DirectionOrders, BaseOrderHalfSteps) {
    const std::int16_t drow[6] = {-1, 1, -2, 2, -1, 1};
    const std::int16_t dcol[6] = {-2, -2, 0, 0, 2, 2};
    for (int q = 0; q < 6; ++q) {
        EXPECT_EQ(order_drow[q][0], drow[q]) << q;
        EXPECT_EQ(order_dcol[q][0], dcol[q]) << q;
    }
}

TEST_F(DirectionOrders, ExampleRows) {
    struct Case {
        int order;
        std::array<int, 6> directions;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5}},   {1, {0, 1, 2, 3, 5, 4}},
        // Order 3 is arrangement 0 1 2 4 5 3: its inverse would read 0 1 2 4 5 3.
        {3, {0, 1, 2, 5, 3, 4}},   {4, {0, 1, 2, 4, 5, 3}},   {120, {1, 0, 2, 3, 4, 5}},
        {600, {1, 2, 3, 4, 5, 0}}, {719, {5, 4, 3, 2, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(directions_of(c.order), c.directions) << c.order;
}

TEST_F(DirectionOrders, EveryOrderIsADistinctPermutation) {
    std::set<std::array<int, 6>> seen;
    for (int p = 0; p < 720; ++p) {
        const auto d = directions_of(p);
        EXPECT_EQ(std::set<int>(d.begin(), d.end()), (std::set<int>{0, 1, 2, 3, 4, 5})) << p;
        seen.insert(d);
    }
    EXPECT_EQ(seen.size(), 720u);
}

}  // namespace
