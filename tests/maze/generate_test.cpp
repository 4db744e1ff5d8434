#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "maze/maze.h"
#include "maze_grids.h"
#include "platform/console/console.h"
#include "program/program.h"
#include "tests/support/support.h"

namespace {

using Digits = std::array<std::int16_t, 8>;

void run_generate(MazeGrids& g, Digits& digits) {
    generate_maze(digits.data(), g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW,
                  g.stack.data(), LAST_RASTER_COLUMN, LAST_RASTER_ROW, CELL_COUNT, HEX_COLUMNS,
                  HEX_ROWS);
}

TEST(ReadSeed, PromptLineCursorAndDigits) {
    struct Case {
        std::string typed, text;
        Digits digits;
    } cases[] = {
        {"\n", "", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"12345\r\n", "12345", {0, 0, 0, 9, 0, 1, 2, 3}},
        // Only the "\r" just before the line end goes; one inside the line is a character.
        {"12\r34\r\r\n", "12\r34\r", {0, 0, 9, 0, 3, 1, 2, 3}},
        {"hello", "hello", {0, 0, 0, 4, 1, 8, 8, 1}},
        {"", "", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"1234567890" + std::string(400, 'x') + "\n", "1234567890" + std::string(245, 'x'),
         {9, 0, 1, 2, 3, 4, 5, 6}},
    };
    for (auto& c : cases) {
        ScriptedConsole console(c.typed);
        saved_cursor = {9, 9, 9, 9};
        spinner_count = 2;
        Digits digits;
        digits.fill(-1);
        read_seed(digits.data());
        EXPECT_EQ(console.output(), "\n     Random number seed?  ");
        EXPECT_EQ(std::string(seed_text), c.text);
        EXPECT_EQ(digits, c.digits) << c.text;
        Digits scrambled = c.digits;
        scramble_digits(scrambled.data());
        EXPECT_EQ(Digits(std::to_array(seed_counter)), scrambled) << c.text;
        EXPECT_EQ(spinner_count, 0);
        // The shape read back is the text cursor's own (6, 7), kept for the end of the run.
        EXPECT_EQ(saved_cursor.start_line, 6);
        EXPECT_EQ(saved_cursor.end_line, 7);
    }
}

TEST(ReadSeed, HidesTheCursorOnATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The suite may run with TERM=dumb or none (CI, a fresh root), where no sequence is sent at all.
    const char* outer = std::getenv("TERM");
    const std::string outer_term = outer != nullptr ? outer : "";
    setenv("TERM", "xterm", 1);
    {
        ScriptedConsole console("abc\n");
        console_use_descriptors(-1, terminal);
        Digits digits;
        read_seed(digits.data());
    }
    if (outer != nullptr) setenv("TERM", outer_term.c_str(), 1);
    else unsetenv("TERM");
    std::string shown;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[512];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, n);
    close(terminal);
    close(master);
    const auto prompt = shown.find("Random number seed?  ");
    const auto hide = shown.find("\x1b[?25l");
    ASSERT_NE(prompt, std::string::npos) << shown;
    ASSERT_NE(hide, std::string::npos) << shown;
    EXPECT_LT(prompt, hide);
}

TEST(GenerateMaze, ReferenceFigures) {
    struct Case {
        std::string typed;
        Digits digits;
        std::int32_t attempts;
        std::int16_t cells, contacts;
    } cases[] = {
        {"\n", {0, 0, 0, 0, 0, 0, 0, 0}, 81, 40, 60},
        {"12345\n", {0, 0, 0, 9, 0, 1, 2, 3}, 104, 47, 70},
        {"hello\n", {0, 0, 0, 4, 1, 8, 8, 1}, 22, 47, 63},
    };
    for (const auto& c : cases) {
        ScriptedConsole console(c.typed);
        MazeGrids g;
        Digits digits;
        spinner_count = 3;
        const auto spins_before = spinner_advances;
        run_generate(g, digits);

        // The state of the last attempt is left in the digits; re-read the seed's own.
        Digits seed;
        seed_text_to_digits(seed_text, seed.data());
        EXPECT_EQ(seed, c.digits);
        EXPECT_EQ(maze_attempts, c.attempts) << c.typed;
        EXPECT_EQ(path_cells, c.cells) << c.typed;
        EXPECT_EQ(path_contacts, c.contacts) << c.typed;
        EXPECT_EQ(spinner_advances - spins_before, static_cast<std::uint64_t>(c.attempts));
        EXPECT_EQ(spinner_count, c.attempts % 4);

        EXPECT_EQ(count_char(g.cells, 'S'), 2 * path_cells + 1);
        EXPECT_EQ(count_char(g.cells, 'W'), 530);
        EXPECT_EQ(count_char(g.cells, 'W') + count_char(g.cells, ' ') + count_char(g.cells, 'S'),
                  37 * 55);
        EXPECT_EQ(count_char(g.raster, 'W') + count_char(g.raster, ' '), 148L * 220);
        EXPECT_TRUE(3 * path_cells >= CELL_COUNT && 3 * path_cells >= 2 * path_contacts);
    }
}

TEST(GenerateMaze, SameSeedSameMaze) {
    MazeGrids first, second;
    std::int32_t attempts[2];
    Digits digits;
    {
        ScriptedConsole console("Wendril!\n");
        run_generate(first, digits);
        attempts[0] = maze_attempts;
    }
    {
        // Only the first eight characters count.
        ScriptedConsole console("Wendril!?? and more\n");
        run_generate(second, digits);
        attempts[1] = maze_attempts;
    }
    EXPECT_EQ(attempts[0], attempts[1]);
    EXPECT_EQ(first.cells.rows, second.cells.rows);
    EXPECT_EQ(first.raster.rows, second.raster.rows);
}

}  // namespace
