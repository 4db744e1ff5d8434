// Attempt outcomes decided on a compact model of the maze: cells by number, neighbours by table.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "maze/maze.h"

namespace {

constexpr std::int16_t RANDOM_MODULUS = 727;
constexpr int ORDERS = 720;
// Cell numbers and the two markers after them fit the per-attempt arrays.
constexpr int MODEL_CELLS = 254;

struct OutcomeModel {
    std::int16_t last_cell_column = -1, last_cell_row = -1, hex_columns = -1, hex_rows = -1;
    int cells = 0;
    std::vector<std::int16_t> cell_at;  // position → cell number, -1 for none
    // The cell the carving may enter in each base direction; `cells` where there is none.
    std::vector<std::array<std::int16_t, 6>> carve_to;
    // What lies behind each side for the contact count: a cell, `cells` for the outside of the
    // grid behind a closed wall (always counts), `cells` + 1 for what never counts.
    std::vector<std::array<std::int16_t, 6>> contact_with;
    std::int16_t first_cell = 0, last_cell = 0;
    std::vector<std::uint8_t> free_sides;  // before the carving, by cell and one past the last
};

// The orders as the carving reads them, made when the program is built rather than in every run.
struct OrderTables {
    std::array<std::array<std::uint8_t, 6>, ORDERS> direction_at{};  // [order][position]
    // The positions at which an order tries a set of base directions, by the set's low and high
    // three directions.
    std::array<std::array<std::uint8_t, 8>, ORDERS> positions_low{}, positions_high{};
};

constexpr OrderTables make_order_tables() {
    OrderTables t;
    // Lexicographic arrangements; i[k] is the position at which base direction k is tried.
    std::array<int, 6> i = {0, 1, 2, 3, 4, 5};
    for (int p = 0; p < ORDERS; ++p) {
        for (int k = 0; k < 6; ++k) t.direction_at[p][i[k]] = static_cast<std::uint8_t>(k);
        for (unsigned set = 1; set < 8; ++set) {
            const unsigned lowest = static_cast<unsigned>(std::countr_zero(set));
            t.positions_low[p][set] =
                static_cast<std::uint8_t>(t.positions_low[p][set & (set - 1)] | 1u << i[lowest]);
            t.positions_high[p][set] =
                static_cast<std::uint8_t>(t.positions_high[p][set & (set - 1)] | 1u << i[lowest + 3]);
        }
        std::next_permutation(i.begin(), i.end());
    }
    return t;
}

constexpr OrderTables orders = make_order_tables();

OutcomeModel model;

}  // namespace

std::uint8_t order_direction(std::int16_t order, std::int16_t position) {
    return orders.direction_at[order][position];
}

bool set_up_outcome_model(std::int16_t last_cell_column, std::int16_t last_cell_row,
                          std::int16_t hex_columns, std::int16_t hex_rows) {
    OutcomeModel& m = model;
    if (last_cell_column == m.last_cell_column && last_cell_row == m.last_cell_row &&
        hex_columns == m.hex_columns && hex_rows == m.hex_rows)
        return m.cells <= MODEL_CELLS && m.first_cell >= 0 && m.last_cell >= 0;
    m.last_cell_column = last_cell_column;
    m.last_cell_row = last_cell_row;
    m.hex_columns = hex_columns;
    m.hex_rows = hex_rows;

    const int rows = last_cell_row + 1, columns = last_cell_column + 1;
    // The grid as the solution search finds it before the carving: outlines, entrance, exit.
    std::vector<char> grid(static_cast<std::size_t>(rows * columns));
    std::vector<char*> row_pointers(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) row_pointers[r] = grid.data() + r * columns;
    set_up_cell_grid(row_pointers.data(), last_cell_column, last_cell_row);
    row_pointers[0][3] = 'S';
    row_pointers[last_cell_row][last_cell_column - 3] = ' ';

    m.cell_at.assign(grid.size(), -1);
    m.cells = 0;
    for (int k = 0; k < hex_columns; ++k) {
        const int c = 4 * k + 3;
        const int count = k % 2 == 1 ? hex_rows - 1 : hex_rows;
        for (int j = 0; j < count; ++j) {
            const int r = k % 2 == 1 ? 4 * (j + 1) : 4 * j + 2;
            m.cell_at[static_cast<std::size_t>(r * columns + c)] = static_cast<std::int16_t>(m.cells++);
        }
    }
    m.carve_to.assign(static_cast<std::size_t>(m.cells), {});
    m.contact_with.assign(static_cast<std::size_t>(m.cells), {});
    const auto never = static_cast<std::int16_t>(m.cells + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::int16_t cell = m.cell_at[static_cast<std::size_t>(r * columns + c)];
            if (cell < 0) continue;
            for (int d = 0; d < 6; ++d) {
                const int wr = r + BASE_DROW[d], wc = c + BASE_DCOL[d];
                const int nr = wr + BASE_DROW[d], nc = wc + BASE_DCOL[d];
                const bool inside = nr >= 0 && nr <= last_cell_row && nc >= 0 && nc <= last_cell_column;
                const std::int16_t next =
                    inside ? m.cell_at[static_cast<std::size_t>(nr * columns + nc)] : std::int16_t{-1};
                const bool carvable = next >= 0 && nr >= 1 && nc >= 1;
                m.carve_to[cell][d] = carvable ? next : static_cast<std::int16_t>(m.cells);
                const bool wall = row_pointers[wr][wc] == 'W';
                m.contact_with[cell][d] = !wall            ? never
                                          : !inside        ? static_cast<std::int16_t>(m.cells)
                                          : next >= 0      ? next
                                                           : never;
            }
        }
    }
    m.free_sides.assign(static_cast<std::size_t>(m.cells + 1), 0);
    for (int cell = 0; cell < m.cells; ++cell)
        for (int d = 0; d < 6; ++d)
            if (m.carve_to[cell][d] != m.cells) m.free_sides[cell] |= static_cast<std::uint8_t>(1u << d);
    m.first_cell = m.cell_at[static_cast<std::size_t>(2 * columns + 3)];
    m.last_cell = m.cell_at[static_cast<std::size_t>((last_cell_row - 2) * columns + last_cell_column - 3)];
    return m.cells <= MODEL_CELLS && m.first_cell >= 0 && m.last_cell >= 0;
}

bool attempt_passes(const std::int16_t g[8], std::int16_t cell_count, std::int16_t* cells_on_path,
                    std::int16_t* contacts) {
    const OutcomeModel& m = model;
    // The generator's values, one ring of the last sixteen: each new value is twice the one
    // before less the one nine back, which is the sum of the eight before it, mod 727.
    std::int16_t y[16];
    int sum = 0;
    for (int k = 0; k < 8; ++k) {
        y[k] = static_cast<std::int16_t>(g[k] + 1);
        sum += y[k];
    }
    unsigned n = 8;
    y[8] = static_cast<std::int16_t>(sum % RANDOM_MODULUS);
    const auto next = [&y, &n]() {
        int v = 2 * y[n & 15] - y[(n - 8) & 15];
        v += v < 0 ? RANDOM_MODULUS : 0;
        v -= v >= RANDOM_MODULUS ? RANDOM_MODULUS : 0;
        ++n;
        y[n & 15] = static_cast<std::int16_t>(v);
        return static_cast<std::int16_t>(v);
    };
    const auto next_order = [&next]() {
        std::int16_t v = next();
        while (v >= ORDERS) v = next();
        return v;
    };

    std::int16_t row = 0, column = 0;
    const std::int16_t v = y[8];
    start_cell_from_values(v, next(), m.hex_columns, m.hex_rows, &row, &column);
    const int start = m.cell_at[static_cast<std::size_t>(row * (m.last_cell_column + 1) + column)];

    // Per cell, the base directions that still lead to a cell not entered, kept up to date as
    // cells are entered, so that a scan is two lookups and no branch per direction.
    std::array<std::uint8_t, 256> free_sides;
    std::copy(m.free_sides.begin(), m.free_sides.end(), free_sides.begin());
    std::array<std::int16_t, 256> parent, order;
    std::array<std::uint8_t, 256> left_at;
    const auto enter = [&free_sides](int cell) {
        const std::int16_t* to = model.carve_to[cell].data();
        for (int d = 0; d < 6; ++d)
            free_sides[to[d]] = static_cast<std::uint8_t>(free_sides[to[d]] & ~(1u << (5 - d)));
    };
    int cell = start;
    enter(cell);
    parent[cell] = -1;
    // The route and its contacts depend only on the tree's path between the first and the last
    // cell, which is fixed once both are entered: the carving stops there.
    int unentered_ends = (start != m.first_cell) + (start != m.last_cell);
    if (unentered_ends > 0) {
        int p = next_order();
        int q = 0;
        for (;;) {
            const unsigned sides = free_sides[cell];
            unsigned positions = orders.positions_low[p][sides & 7] | orders.positions_high[p][sides >> 3];
            positions = (positions & (0x3Fu << q)) | 0x40u;
            q = std::countr_zero(positions);
            if (q > 5) {
                if (cell == start) break;
                cell = parent[cell];
                p = order[cell];
                q = left_at[cell] + 1;
                continue;
            }
            const int target = m.carve_to[cell][orders.direction_at[p][q]];
            order[cell] = static_cast<std::int16_t>(p);
            left_at[cell] = static_cast<std::uint8_t>(q);
            parent[target] = static_cast<std::int16_t>(cell);
            enter(target);
            cell = target;
            unentered_ends -= (target == m.first_cell) + (target == m.last_cell);
            if (unentered_ends == 0) break;
            p = next_order();
            q = 0;
        }
    }

    // The route is the tree's one path between the first and the last cell.
    std::array<std::uint8_t, 258> on_route{};
    for (int x = m.first_cell; x >= 0; x = parent[x]) on_route[x] = 1;
    std::array<std::int16_t, 256> route;
    int length = 0, meet = m.last_cell;
    for (; on_route[meet] == 0; meet = parent[meet]) route[length++] = static_cast<std::int16_t>(meet);
    for (int x = m.first_cell; x != meet; x = parent[x]) route[length++] = static_cast<std::int16_t>(x);
    route[length++] = static_cast<std::int16_t>(meet);
    *cells_on_path = static_cast<std::int16_t>(length);
    if (3 * length < cell_count) return false;

    on_route.fill(0);
    for (int i = 0; i < length; ++i) on_route[route[i]] = 1;
    on_route[m.cells] = 1;
    // Sides towards the route or the outside, less the open walls between consecutive route
    // cells, two sides each: a route cell's other sides towards the route are closed, as the
    // tree has only one path between two cells.
    int count = -2 * (length - 1);
    for (int i = 0; i < length; ++i) {
        const std::int16_t* with = m.contact_with[route[i]].data();
        for (int d = 0; d < 6; ++d) count += on_route[with[d]];
    }
    *contacts = static_cast<std::int16_t>(count);
    return maze_accepted(*cells_on_path, *contacts, cell_count);
}
