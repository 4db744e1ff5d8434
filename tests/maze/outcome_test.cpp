#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "maze/maze.h"
#include "maze_grids.h"
#include "program/program.h"
#include "tests/support/support.h"

namespace {

using State = GeneratorState;

State counter_of(const char* text) {
    State counter;
    seed_text_to_digits(text, counter.data());
    scramble_digits(counter.data());
    return counter;
}

bool set_up_model() {
    build_direction_orders();
    return set_up_outcome_model(LAST_CELL_COLUMN, LAST_CELL_ROW, HEX_COLUMNS, HEX_ROWS);
}

TEST(OutcomeModel, OrdersAsInTheDirectionTable) {
    ASSERT_TRUE(set_up_model());
    for (std::int16_t p = 0; p < 720; ++p)
        for (std::int16_t q = 0; q < 6; ++q) {
            const std::uint8_t d = order_direction(p, q);
            ASSERT_LT(d, 6);
            EXPECT_EQ(BASE_DROW[d], order_drow[q][p]) << p << "," << q;
            EXPECT_EQ(BASE_DCOL[d], order_dcol[q][p]) << p << "," << q;
        }
}

// Every attempt of a run of counters, on the model and on the grid: the same route length, the
// same contacts and the same outcome. With a length threshold of 0 the model counts the contacts
// of every attempt, not only of those whose route is long enough.
TEST(OutcomeModel, EveryAttemptAsOnTheGrid) {
    ASSERT_TRUE(set_up_model());
    struct Case {
        std::string name;
        State first;
    } cases[] = {
        {"hello", counter_of("hello")},
        {"61341790", counter_of("61341790")},
        {"empty line", counter_of("")},
        {"24768308", counter_of("24768308")},
        {"through 99999999 to 0", {5, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        {
            const std::string& seed = c.name;
            std::copy(c.first.begin(), c.first.end(), seed_counter);
            int passed = 0;
            MazeGrids g;
            // Past the accepted attempt of each of these counters.
            for (int attempt = 0; attempt < 700; ++attempt) {
                const State counter = std::to_array(seed_counter);
                std::int16_t length = -1, contacts = -1;
                const bool passes = attempt_passes(counter.data(), CELL_COUNT, &length, &contacts);
                std::int16_t all_length = -1, all_contacts = -1;
                attempt_passes(counter.data(), 0, &all_length, &all_contacts);

                State digits;
                const bool accepted =
                    run_maze_attempt(digits.data(), g.cell_rows(), g.stack.data(), LAST_CELL_COLUMN,
                                     LAST_CELL_ROW, CELL_COUNT, HEX_COLUMNS, HEX_ROWS);
                ASSERT_EQ(passes, accepted) << seed << " " << attempt;
                ASSERT_EQ(length, path_cells) << seed << " " << attempt;
                ASSERT_EQ(all_length, path_cells) << seed << " " << attempt;
                ASSERT_EQ(all_contacts, path_contacts) << seed << " " << attempt;
                if (3 * length >= CELL_COUNT) {
                    EXPECT_EQ(contacts, path_contacts) << seed << " " << attempt;
                }
                passed += passes;
            }
            // Both outcomes occur, so both are compared.
            EXPECT_GT(passed, 0) << seed;
            EXPECT_LT(passed, 700) << seed;
        }
    }
}

// The attempt loop on the grid alone, every attempt carved and solved in full.
std::int32_t generate_on_the_grid(MazeGrids& g, State& digits, const char* seed) {
    const State counter = counter_of(seed);
    std::copy(counter.begin(), counter.end(), seed_counter);
    build_direction_orders();
    maze_attempts = 0;
    while (!run_maze_attempt(digits.data(), g.cell_rows(), g.stack.data(), LAST_CELL_COLUMN,
                             LAST_CELL_ROW, CELL_COUNT, HEX_COLUMNS, HEX_ROWS)) {
    }
    build_wall_raster(g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW,
                      LAST_RASTER_COLUMN, LAST_RASTER_ROW);
    return maze_attempts;
}

TEST(GenerateMaze, HighAttemptSeedsAsTheGridLoop) {
    // Attempts as counted by the grid loop of commit 90603a6, before the model; 61341790 and
    // 72776053 are the benchmark's and the issue's, the others the most of 3,000 random seeds.
    struct Case {
        const char* seed;
        std::int32_t attempts;
    } cases[] = {{"61341790", 665}, {"72776053", 805}, {"24768308", 688}, {"65233883", 650}};
    for (const auto& c : cases) {
        MazeGrids reference;
        State reference_digits;
        const std::int32_t reference_attempts =
            generate_on_the_grid(reference, reference_digits, c.seed);
        const std::int16_t reference_cells = path_cells, reference_contacts = path_contacts;
        const State reference_state = std::to_array(seed_counter);

        MazeGrids g;
        State digits;
        const auto spins_before = spinner_advances;
        {
            ScriptedConsole console(std::string(c.seed) + "\n");
            generate_maze(digits.data(), g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN,
                          LAST_CELL_ROW, g.stack.data(), LAST_RASTER_COLUMN, LAST_RASTER_ROW,
                          CELL_COUNT, HEX_COLUMNS, HEX_ROWS);
        }
        EXPECT_EQ(reference_attempts, c.attempts) << c.seed;
        EXPECT_EQ(maze_attempts, c.attempts) << c.seed;
        EXPECT_EQ(spinner_advances - spins_before, static_cast<std::uint64_t>(c.attempts));
        EXPECT_EQ(path_cells, reference_cells) << c.seed;
        EXPECT_EQ(path_contacts, reference_contacts) << c.seed;
        EXPECT_EQ(std::to_array(seed_counter), reference_state) << c.seed;
        EXPECT_EQ(digits, reference_digits) << c.seed;
        EXPECT_EQ(g.cells.rows, reference.cells.rows) << c.seed;
        EXPECT_EQ(g.raster.rows, reference.raster.rows) << c.seed;
    }
}

}  // namespace
