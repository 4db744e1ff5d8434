// The plan file and numbered screen and plan files, from runs of the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "maze/maze.h"
#include "tests/maze/maze_grids.h"
#include "tests/support/display_support.h"
#include "tests/support/plan_check.h"

namespace {
RunOptions headless(const std::string& dir, const std::string& input, std::vector<std::string> files,
                    std::vector<std::string> args = {}) {
    RunOptions o;
    o.input = input;
    o.directory = dir;
    o.args = std::move(args);
    o.env = {"WENDRIL_DISPLAY=none", "DISPLAY=", "WAYLAND_DISPLAY="};
    for (std::string& f : files) o.env.push_back(std::move(f));
    return o;
}

std::string plan_of(const SeedMaze& maze, bool solution) {
    std::vector<std::string> cells = maze.cells;
    std::vector<char*> rows;
    for (auto& row : cells) rows.push_back(row.data());
    return maze_plan_svg(rows.data(), LAST_CELL_ROW, LAST_CELL_COLUMN, maze.seed_text.c_str(), solution);
}
}  // namespace

TEST(PlanFile, OneRunKeepsThePictureAndTheSolutionAsTwoRunsWould) {
    const bool check_pixels = missing_plan_tools().empty();
    if (!check_pixels) std::printf("rendering and xmllint skipped: missing %s\n", missing_plan_tools().c_str());
    for (const std::string seed : {"hello", "61341790"}) {
        SCOPED_TRACE(seed);
        TempDirectory dir;
        ProgramResult both = run_program(headless(dir.path, seed + "\nS\nx",
                                                  {"WENDRIL_SCREEN=maze-%d.pbm", "WENDRIL_PLAN=maze-%d.svg"}));
        ASSERT_EQ(both.status, 0) << both.err;
        EXPECT_EQ(both.err, "");
        EXPECT_EQ(directory_entries(dir.path),
                  (std::vector<std::string>{"maze-1.pbm", "maze-1.svg", "maze-2.pbm", "maze-2.svg"}));
        struct Alone {
            std::string input, name;
        } alone[] = {{seed + "\nq", "1"}, {seed + "\nS\nx", "2"}};
        for (const Alone& a : alone) {
            SCOPED_TRACE(a.input);
            TempDirectory own;
            ProgramResult r = run_program(headless(own.path, a.input, {"WENDRIL_SCREEN=screen.pbm", "WENDRIL_PLAN=plan.svg"}));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(sha256_of_file(dir.path + "/maze-" + a.name + ".pbm"), sha256_of_file(own.path + "/screen.pbm"));
            EXPECT_EQ(read_file(dir.path + "/maze-" + a.name + ".svg"), read_file(own.path + "/plan.svg"));
        }
        // The pictures differ, and so do the plans: the second shows the solution.
        EXPECT_NE(sha256_of_file(dir.path + "/maze-1.pbm"), sha256_of_file(dir.path + "/maze-2.pbm"));
        // The plan is the one the run's own cell grid gives, and shows that maze.
        const SeedMaze maze = maze_of_seed(seed + "\n");
        for (bool solution : {false, true}) {
            const std::string path = dir.path + (solution ? "/maze-2.svg" : "/maze-1.svg");
            EXPECT_EQ(read_file(path), plan_of(maze, solution));
            if (!check_pixels) continue;
            EXPECT_EQ(xml_faults(path), "");
            EXPECT_EQ(plan_faults(path, maze.cells, solution), "");
        }
    }
}

TEST(PlanFile, NumberedNames) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> settings, files;
    } cases[] = {
        {"no solution: one wait", "hello\nq", {"WENDRIL_SCREEN=m-%d.png", "WENDRIL_PLAN=m-%d.svg"}, {"m-1.png", "m-1.svg"}},
        {"a percent sign, and the number twice", "hello\nS\nx",
         {"WENDRIL_SCREEN=100%%-%d.pbm", "WENDRIL_PLAN=p%d-%d%%.svg"},
         {"100%-1.pbm", "100%-2.pbm", "p1-1%.svg", "p2-2%.svg"}},
        {"no %d: each wait rewrites the one file", "hello\nS\nx", {"WENDRIL_SCREEN=s.pbm", "WENDRIL_PLAN=p.svg"},
         {"p.svg", "s.pbm"}},
        // With no display, a plan is output enough to draw for: no "? VGA not present".
        {"a plan alone", "hello\nS\nx", {"WENDRIL_PLAN=p-%d.svg"}, {"p-1.svg", "p-2.svg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        ProgramResult r = run_program(headless(dir.path, c.input, c.settings));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.find("VGA not present"), std::string::npos);
        EXPECT_EQ(directory_entries(dir.path), c.files);
    }
}

TEST(PlanFile, InvertLeavesThePlanDarkOnLight) {
    TempDirectory dir;
    ProgramResult plain = run_program(headless(dir.path, "hello\nS\nx", {"WENDRIL_PLAN=plain-%d.svg"}));
    ProgramResult inverted = run_program(headless(dir.path, "hello\nS\nx", {"WENDRIL_PLAN=invert-%d.svg"}, {"INVERT"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(inverted.status, 0) << inverted.err;
    for (const char* n : {"1", "2"}) {
        const std::string plan = read_file(dir.path + "/plain-" + n + ".svg");
        EXPECT_NE(plan.find("<svg "), std::string::npos) << n;
        EXPECT_EQ(plan, read_file(dir.path + "/invert-" + n + ".svg"));
    }
}

TEST(PlanFile, BadSettingsStopTheRunBeforeItStarts) {
    struct Case {
        std::string setting, message;
    } cases[] = {
        {"WENDRIL_PLAN=maze.png", "wendril: WENDRIL_PLAN is \"maze.png\"; it must name a file ending in .svg\n"},
        {"WENDRIL_PLAN=.svg", "wendril: WENDRIL_PLAN is \".svg\"; it must name a file before its ending, as in maze.svg\n"},
        {"WENDRIL_PLAN=maps/.svg", "wendril: WENDRIL_PLAN is \"maps/.svg\"; it must name a file before its ending"},
        {"WENDRIL_SCREEN=nowhere/maze.png", "wendril: cannot write the screen file \"nowhere/maze.png\": its folder"},
        {"WENDRIL_PLAN=maze-%s.svg",
         "wendril: WENDRIL_PLAN is \"maze-%s.svg\"; \"%s\" is no form it takes: %d stands for the number of the wait "
         "(1 the picture, 2 the solution), %% for a percent sign\n"},
        {"WENDRIL_SCREEN=maze-%q.pbm",
         "wendril: WENDRIL_SCREEN is \"maze-%q.pbm\"; \"%q\" is no form it takes: %d stands for the number of the "
         "wait (1 the picture, 2 the solution), %% for a percent sign\n"},
        {"WENDRIL_SCREEN=100%.pbm", "\"%.\" is no form it takes"},
        {"WENDRIL_PLAN=maze-%5d.svg", "\"%5\" is no form it takes"},
        {"WENDRIL_PLAN=%%%.svg", "\"%.\" is no form it takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TempDirectory dir;
        ProgramResult r = run_program(headless(dir.path, "hello\nS\nx", {c.setting}));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");  // not even the title
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{});
    }
}

TEST(PlanFile, AnUnwritablePlanFailsAsAnUnwritableScreenFile) {
    TempDirectory dir;
    // A directory where the plan would go: the screen file is still saved, and the run says why
    // the plan is not, after the display has closed.
    ASSERT_EQ(mkdir((dir.path + "/plan.svg").c_str(), 0755), 0);
    ProgramResult r = run_program(headless(dir.path, "hello\nS\nx", {"WENDRIL_SCREEN=s-%d.pbm", "WENDRIL_PLAN=plan.svg"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("wendril: cannot write the plan file \"plan.svg\": Is a directory\n"), std::string::npos) << r.err;
    EXPECT_EQ(directory_entries(dir.path), (std::vector<std::string>{"plan.svg", "s-1.pbm", "s-2.pbm"}));
    EXPECT_EQ(directory_entries(dir.path + "/plan.svg"), std::vector<std::string>{});
}
