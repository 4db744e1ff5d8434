// Checks of a plan (the maze seen from above as SVG) against the cell grid it must show, on the
// plan rendered to pixels by librsvg: a model of the hexagons of its own, not the plan's code.
#pragma once
#include <string>
#include <vector>

// The cell grid (37 rows of 55 characters) and the seed line of the maze that SEED_LINE (what is
// typed, "\n" included) gives, generated in this process.
struct SeedMaze {
    std::vector<std::string> cells;
    std::string seed_text;
    long attempts = 0;
};
SeedMaze maze_of_seed(const std::string& seed_line);

// The tools the checks run; empty when both are installed, else which are missing.
std::string missing_plan_tools();
// What xmllint --noout says about the file; empty when it is well-formed.
std::string xml_faults(const std::string& svg_path);
// Every way the plan at SVG_PATH fails to show CELLS: each side of each cell inked exactly where
// the grid holds "W" at its midpoint, no other ink inside the maze, arrows beyond the entrance and
// the exit; with SOLUTION, a line of another colour over every "S" point and every step between
// them, and over no cell centre off the route. Empty when there is none.
std::string plan_faults(const std::string& svg_path, const std::vector<std::string>& cells, bool solution);

// The walls CELLS has, each side once, in the plan's units (the point of row r and column c at
// (c * sqrt(3) / 2, r)): from, to.
struct UnitSide {
    double x1, y1, x2, y2;
};
std::vector<UnitSide> wall_sides(const std::vector<std::string>& cells);
