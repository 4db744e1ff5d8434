// The plan drawn from the cell grid: rendered, it is the maze; as a file, a clean standalone SVG.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "maze/maze.h"
#include "maze_grids.h"
#include "tests/support/display_support.h"
#include "tests/support/plan_check.h"
#include "tests/support/support.h"

namespace {

std::vector<char*> row_pointers(std::vector<std::string>& cells) {
    std::vector<char*> rows;
    for (auto& row : cells) rows.push_back(row.data());
    return rows;
}

std::string plan_of(std::vector<std::string> cells, const std::string& seed, bool solution) {
    std::vector<char*> rows = row_pointers(cells);
    return maze_plan_svg(rows.data(), LAST_CELL_ROW, LAST_CELL_COLUMN, seed.c_str(), solution);
}

void write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(Plan, RenderedItIsTheMaze) {
    if (std::string missing = missing_plan_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    struct Case {
        std::string line;
        long attempts;  // 0: not pinned
    } cases[] = {
        {"hello\n", 22}, {"61341790\n", 665}, {"\n", 81}, {"12345\n", 104}, {"Wendril!\n", 0}, {"zq\n", 0},
    };
    TempDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SeedMaze maze = maze_of_seed(c.line);
        if (c.attempts != 0) {
            EXPECT_EQ(maze.attempts, c.attempts);
        }
        for (bool solution : {false, true}) {
            SCOPED_TRACE(solution ? "with the solution" : "the maze");
            const std::string path = dir.path + "/plan.svg";
            write_text(path, plan_of(maze.cells, maze.seed_text, solution));
            EXPECT_EQ(xml_faults(path), "");
            EXPECT_EQ(plan_faults(path, maze.cells, solution), "");
        }
    }
}

// The check above is no check if it passes a plan of another maze.
TEST(Plan, TheRenderedCheckTellsAnotherMaze) {
    if (std::string missing = missing_plan_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    const SeedMaze maze = maze_of_seed("hello\n");
    TempDirectory dir;
    const std::string plain = dir.path + "/plan.svg", solved = dir.path + "/solution.svg";
    write_text(plain, plan_of(maze.cells, maze.seed_text, false));
    write_text(solved, plan_of(maze.cells, maze.seed_text, true));
    ASSERT_EQ(plan_faults(plain, maze.cells, false), "");
    ASSERT_EQ(plan_faults(solved, maze.cells, true), "");
    // A centre the route does not pass.
    CellCentre off{0, 0};
    for (const auto& centre : cell_centres())
        if (maze.cells[centre.row][centre.column] == ' ') off = centre;
    ASSERT_NE(off.row, 0);
    struct Change {
        const char* name;
        int row, column;
        char to;
        bool solution;
    } changes[] = {
        // The upper left side of cell (2, 3) faces out of the maze: always a wall.
        {"a wall opened", 1, 1, ' ', false},
        {"the exit closed", 36, 51, 'W', false},
        {"a cell off the route put on it", off.row, off.column, 'S', true},
        {"the first cell of the route taken off it", 2, 3, ' ', true},
    };
    ASSERT_EQ(maze.cells[1][1], 'W');
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<std::string> other = maze.cells;
        other[change.row][change.column] = change.to;
        EXPECT_NE(plan_faults(change.solution ? solved : plain, other, change.solution), "");
    }
}

TEST(Plan, AStandaloneSvgOfFixedUnits) {
    const SeedMaze maze = maze_of_seed("hello\n");
    for (bool solution : {false, true}) {
        const std::string svg = plan_of(maze.cells, maze.seed_text, solution);
        EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
        EXPECT_NE(svg.find("viewBox=\"-2 -2 50.765 40\""), std::string::npos);
        EXPECT_NE(svg.find("version=\"1.1\""), std::string::npos);
        EXPECT_NE(svg.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
        // In millimetres, inside A4 (210 x 297) and US Letter (215.9 x 279.4) with 15 mm margins
        // either way up, and of the viewBox's shape.
        std::smatch size;
        ASSERT_TRUE(std::regex_search(svg, size, std::regex("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")));
        const double width = std::stod(size[1]), height = std::stod(size[2]);
        EXPECT_LE(width, 210.0 - 30.0);
        EXPECT_LE(height, 279.4 - 30.0);
        EXPECT_NEAR(width / height, 50.765 / 40.0, 1e-4);
        EXPECT_NE(svg.find("<title>WENDRIL maze"), std::string::npos);
        EXPECT_NE(svg.find("seed \"hello\"</title>"), std::string::npos);
        // Styles in one place, the walls' strokes no wider than 0.3 units with round caps.
        EXPECT_EQ(svg.find("<style"), svg.rfind("<style"));
        EXPECT_EQ(svg.find(" style="), std::string::npos);
        std::smatch walls;
        ASSERT_TRUE(std::regex_search(svg, walls, std::regex("\\.walls \\{[^}]*stroke-width: ([0-9.]+);[^}]*\\}")));
        EXPECT_LE(std::stod(walls[1]), 0.3);
        EXPECT_NE(walls[0].str().find("stroke-linecap: round"), std::string::npos);
        for (const char* absent : {"<script", "href", "url(", "<image", "@import", "<foreignObject"})
            EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
        EXPECT_EQ(svg.find("class=\"solution\"") != std::string::npos, solution);
    }
}

TEST(Plan, TheSeedLineInTheTitleIsAlwaysXml) {
    const SeedMaze maze = maze_of_seed("hello\n");
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string seed, title;
    } cases[] = {
        {"a<b&c>d \"q\" 'x'", "a&lt;b&amp;c&gt;d \"q\" 'x'"},
        {"h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x8C\x80", "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x8C\x80"},
        // Control characters, bytes that are no UTF-8, an overlong form, a surrogate, beyond
        // U+10FFFF: a replacement a byte. U+FFFE and U+FFFF are well-formed: one for the whole.
        {"a\x01\x1b\x7f" "b", "a" + replacement + replacement + replacement + "b"},
        {"\xFF\xC3(\xC0\xAF", replacement + replacement + "(" + replacement + replacement},
        {"\xED\xA0\x80|\xF4\x90\x80\x80", replacement + replacement + replacement + "|" + replacement + replacement +
                                         replacement + replacement},
        {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "a" + replacement + "b" + replacement + "c"},
        {"", ""},
    };
    TempDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string svg = plan_of(maze.cells, c.seed, false);
        EXPECT_NE(svg.find("seed \"" + c.title + "\"</title>"), std::string::npos);
        if (!missing_plan_tools().empty()) continue;
        write_text(dir.path + "/plan.svg", svg);
        EXPECT_EQ(xml_faults(dir.path + "/plan.svg"), "");
    }
}

}  // namespace

// The words of the plan's description, followed on the grid from the entrance's cell, cross only
// open sides and end in the exit's cell, through as many cells as the grid marks on the solution.
TEST(Plan, ItsWordsAreTheRouteOnTheGrid) {
    struct Step {
        const char* words;
        int drow, dcol;  // to the side's middle
    } const steps[] = {{"up and left", -1, -2}, {"down and left", 1, -2}, {"up and right", -1, 2},
                       {"down and right", 1, 2}, {"up", -2, 0},          {"down", 2, 0}};
    for (const std::string line : {"hello\n", "61341790\n", "\n", "zq\n"}) {
        SCOPED_TRACE(line);
        const SeedMaze maze = maze_of_seed(line);
        int marked = 0;
        for (int c = 3; c + 3 <= LAST_CELL_COLUMN; c += 4)
            for (int r = (c - 3) / 4 % 2 ? 4 : 2; r + 2 + 2 * ((c - 3) / 4 % 2) <= LAST_CELL_ROW; r += 4)
                if (maze.cells[r][c] == 'S') ++marked;
        const std::string through = "the solution passes through " + std::to_string(marked) + " of the 111 cells.";
        EXPECT_NE(plan_of(maze.cells, maze.seed_text, false).find(through), std::string::npos);
        const std::string plan = plan_of(maze.cells, maze.seed_text, true);
        ASSERT_NE(plan.find(through), std::string::npos) << plan.substr(0, 1200);
        const std::string start = "down into the first cell, then ", end = ", and down out of the last.";
        const std::size_t from = plan.find(start), to = plan.find(end);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
        std::string route = plan.substr(from + start.size(), to - from - start.size()) + ", ";
        int r = 2, c = 3, cells = 1;
        while (!route.empty()) {
            const std::size_t comma = route.find(", ");
            std::string said = route.substr(0, comma);
            route.erase(0, comma + 2);
            int times = 1;
            if (const std::size_t at = said.find(" times"); at != std::string::npos) {
                const std::size_t space = said.rfind(' ', at - 1);
                times = std::stoi(said.substr(space + 1, at - space - 1));
                said.erase(space);
            }
            const Step* step = nullptr;
            for (const Step& s : steps)
                if (said == s.words) step = &s;
            ASSERT_NE(step, nullptr) << said;
            for (int k = 0; k < times; ++k, ++cells) {
                ASSERT_NE(maze.cells[r + step->drow][c + step->dcol], 'W') << "a wall at " << r << "," << c << " " << said;
                r += 2 * step->drow, c += 2 * step->dcol;
            }
        }
        EXPECT_EQ(r, LAST_CELL_ROW - 2);
        EXPECT_EQ(c, LAST_CELL_COLUMN - 3);
        EXPECT_EQ(cells, marked);
    }
}

// The plan says which maze it is, in words a renderer prints: the caption with the seed, Start and
// Finish by the two ends, Solution on the solution's plan, all SVG text in a generic family; the
// paper and the marks are not stroked.
TEST(Plan, ItsWordsSayWhichMazeItIs) {
    if (std::string missing = missing_plan_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    const SeedMaze maze = maze_of_seed("hello\n");
    TempDirectory dir;
    struct Case {
        std::string seed, caption;
    } const cases[] = {
        {"hello", "WENDRIL \xE2\x80\x94 \"hello\""},
        {"a<b&c", "WENDRIL \xE2\x80\x94 \"a<b&c\""},
        {"h\xE9llo", "WENDRIL \xE2\x80\x94 \"h\xEF\xBF\xBDllo\""},
    };
    for (const Case& c : cases)
        for (bool solution : {false, true}) {
            SCOPED_TRACE(c.seed + (solution ? " solution" : ""));
            const std::string path = dir.path + "/plan.svg";
            write_text(path, plan_of(maze.cells, c.seed, solution));
            auto xpath = [&](const std::string& expression) {
                int status = -1;
                std::string out = shell_output("xmllint --xpath " + shell_quote(expression) + " " + shell_quote(path) +
                                                   " 2>/dev/null", &status);
                if (!out.empty() && out.back() == '\n') out.pop_back();
                return out;
            };
            const std::string texts = "//*[local-name()='text']";
            EXPECT_EQ(xpath("string(" + texts + "[@class='words right'][1])"), c.caption);
            EXPECT_EQ(xpath("count(" + texts + "[.='Start'])"), "1");
            EXPECT_EQ(xpath("count(" + texts + "[.='Finish'])"), "1");
            EXPECT_EQ(xpath("count(" + texts + "[.='Solution'])"), solution ? "1" : "0");
            EXPECT_EQ(xpath("count(" + texts + ")"), solution ? "4" : "3");
            const std::string style = xpath("string(//*[local-name()='style'])");
            EXPECT_NE(style.find(".words { font-family: sans-serif;"), std::string::npos) << style;
            EXPECT_NE(style.find(".paper { fill: #fff; stroke: none; }"), std::string::npos);
            EXPECT_NE(style.find(".ends { fill: #000; stroke: none; }"), std::string::npos);
        }
    // A seed too long for its place is fitted to it, not run over the Start.
    const std::string long_plan = plan_of(maze.cells, std::string(200, 'W'), false);
    EXPECT_NE(long_plan.find("lengthAdjust=\"spacingAndGlyphs\""), std::string::npos);
    EXPECT_EQ(plan_of(maze.cells, "hello", false).find("lengthAdjust"), std::string::npos);
}
