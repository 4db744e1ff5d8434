// The 720 orders in which a cell tries its six neighbours.
#include <algorithm>

#include "maze/maze.h"

std::int16_t order_drow[6][720];
std::int16_t order_dcol[6][720];

void build_direction_orders() {
    for (int k = 0; k < 6; ++k) {
        order_drow[k][0] = BASE_DROW[k];
        order_dcol[k][0] = BASE_DCOL[k];
    }
    // Lexicographic arrangements; i[k] is the position at which direction k is tried.
    std::array<int, 6> i = {0, 1, 2, 3, 4, 5};
    for (int p = 0; p < 720; ++p) {
        for (int k = 0; k < 6; ++k) {
            order_drow[i[k]][p] = order_drow[k][0];
            order_dcol[i[k]][p] = order_dcol[k][0];
        }
        std::next_permutation(i.begin(), i.end());
    }
}
