#include "tests/support/plan_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "maze/maze.h"
#include "tests/maze/maze_grids.h"
#include "tests/support/display_support.h"
#include "tests/support/support.h"

SeedMaze maze_of_seed(const std::string& seed_line) {
    ScriptedConsole console(seed_line);
    MazeGrids g;
    std::int16_t digits[8];
    generate_maze(digits, g.cell_rows(), g.raster_rows(), LAST_CELL_COLUMN, LAST_CELL_ROW, g.stack.data(),
                  LAST_RASTER_COLUMN, LAST_RASTER_ROW, CELL_COUNT, HEX_COLUMNS, HEX_ROWS);
    return {g.cells.rows, seed_text, maze_attempts};
}

std::string missing_plan_tools() { return missing_tools({"rsvg-convert", "xmllint"}); }

std::string xml_faults(const std::string& svg_path) {
    int status = -1;
    std::string said = shell_output("xmllint --noout " + shell_quote(svg_path) + " 2>&1", &status);
    return status == 0 && said.empty() ? "" : "xmllint: " + said;
}

namespace {
const double ROOT_3 = std::sqrt(3.0);
// The plan's area in its units: the grid from (0, 0) to (54 * sqrt(3) / 2, 36), 2 units round.
const double VIEW_X = -2.0, VIEW_Y = -2.0, VIEW_WIDTH = 50.765, VIEW_HEIGHT = 40.0;
const int RENDER_WIDTH = 1015;  // 20 pixels a unit

struct Point {
    double x, y;
};
Point unit_point(double row, double column) { return {column * ROOT_3 / 2.0, row}; }

bool dark(const std::uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }
bool white(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool red(const std::uint8_t* p) { return p[0] > 150 && p[0] - p[1] > 80 && p[0] - p[2] > 80; }

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Side {
    Point a, b;
    int row, column;  // its midpoint in the grid
};

// The six sides of the regular hexagon of side 4 / sqrt(3) around the cell at (ROW, COLUMN), from
// its corners; each side's midpoint must be a grid point.
std::array<Side, 6> sides_of(int row, int column, std::string* faults) {
    std::array<Side, 6> sides{};
    const Point centre = unit_point(row, column);
    const double radius = 4.0 / ROOT_3;
    for (int k = 0; k < 6; ++k) {
        const double a0 = k * M_PI / 3.0, a1 = (k + 1) * M_PI / 3.0;
        Side& s = sides[k];
        s.a = {centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)};
        s.b = {centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)};
        const double mid_row = (s.a.y + s.b.y) / 2.0, mid_column = (s.a.x + s.b.x) / 2.0 / (ROOT_3 / 2.0);
        s.row = static_cast<int>(std::lround(mid_row));
        s.column = static_cast<int>(std::lround(mid_column));
        if (std::fabs(mid_row - s.row) > 1e-9 || std::fabs(mid_column - s.column) > 1e-9) {
            std::ostringstream why;
            why << "the side of cell (" << row << ", " << column << ") at " << mid_row << ", " << mid_column
                << " is not at a grid point\n";
            *faults += why.str();
        }
    }
    return sides;
}

std::vector<std::array<int, 2>> centres() {
    std::vector<std::array<int, 2>> all;
    for (int k = 0; k < 13; ++k)
        for (int j = 0; j < (k % 2 == 0 ? 9 : 8); ++j) all.push_back({k % 2 == 0 ? 4 * j + 2 : 4 * j + 4, 4 * k + 3});
    return all;
}
}  // namespace

std::string plan_faults(const std::string& svg_path, const std::vector<std::string>& cells, bool solution) {
    std::string faults;
    auto fault = [&faults](const std::string& what) {
        // A broken plan fails at many places; the first few say enough.
        if (std::count(faults.begin(), faults.end(), '\n') < 12) faults += what + "\n";
    };
    const std::string png_path = svg_path + ".check.png";
    int status = -1;
    std::string said = shell_output("rsvg-convert -w " + std::to_string(RENDER_WIDTH) + " -o " +
                                        shell_quote(png_path) + " " + shell_quote(svg_path) + " 2>&1",
                                    &status, 30000);
    if (status != 0) return "rsvg-convert failed: " + said;
    const RgbImage image = read_png_rgb(png_path);
    std::remove(png_path.c_str());
    if (image.width != RENDER_WIDTH || image.height < 790 || image.height > 810)
        return "the rendered plan is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " pixels, not the shape of its viewBox";
    const double sx = image.width / VIEW_WIDTH, sy = image.height / VIEW_HEIGHT;
    auto pixel = [&](Point p) {
        int x = static_cast<int>(std::floor((p.x - VIEW_X) * sx)), y = static_cast<int>(std::floor((p.y - VIEW_Y) * sy));
        x = x < 0 ? 0 : x >= image.width ? image.width - 1 : x;
        y = y < 0 ? 0 : y >= image.height ? image.height - 1 : y;
        return image.at(x, y);
    };
    auto unit_of_pixel = [&](int x, int y) { return Point{VIEW_X + (x + 0.5) / sx, VIEW_Y + (y + 0.5) / sy}; };
    auto describe = [](const char* what, int row, int column) {
        return std::string(what) + " (" + std::to_string(row) + ", " + std::to_string(column) + ")";
    };

    // Pixels near a wall may hold ink; no other pixel inside the maze may.
    std::vector<std::uint8_t> near_wall(static_cast<std::size_t>(image.width) * image.height, 0);
    const double reach = 0.3;
    for (const auto& centre : centres()) {
        for (const Side& s : sides_of(centre[0], centre[1], &faults)) {
            const bool wall = cells[s.row][s.column] == 'W';
            for (double t : {0.25, 0.5, 0.75}) {
                const Point p = {s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)};
                const std::uint8_t* seen = pixel(p);
                if (wall && !dark(seen)) fault(describe("no ink on the wall at", s.row, s.column));
                if (!wall && dark(seen)) fault(describe("ink on the open side at", s.row, s.column));
            }
            if (!wall) continue;
            const int x0 = static_cast<int>(std::floor((std::min(s.a.x, s.b.x) - reach - VIEW_X) * sx));
            const int x1 = static_cast<int>(std::ceil((std::max(s.a.x, s.b.x) + reach - VIEW_X) * sx));
            const int y0 = static_cast<int>(std::floor((std::min(s.a.y, s.b.y) - reach - VIEW_Y) * sy));
            const int y1 = static_cast<int>(std::ceil((std::max(s.a.y, s.b.y) + reach - VIEW_Y) * sy));
            for (int y = std::max(y0, 0); y <= std::min(y1, image.height - 1); ++y)
                for (int x = std::max(x0, 0); x <= std::min(x1, image.width - 1); ++x)
                    if (distance_to_segment(unit_of_pixel(x, y), s.a, s.b) <= reach)
                        near_wall[static_cast<std::size_t>(y) * image.width + x] = 1;
        }
    }
    // Inside the maze: between the top and bottom rows of sides, with room for a stroke.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Point u = unit_of_pixel(x, y);
            if (u.y < -reach || u.y > 36.0 + reach || near_wall[static_cast<std::size_t>(y) * image.width + x]) continue;
            const std::uint8_t* p = image.at(x, y);
            if (solution ? dark(p) : !white(p)) {
                std::ostringstream why;
                why << "ink away from every wall at " << u.x << ", " << u.y;
                fault(why.str());
            }
        }
    }
    // The arrows: ink in the margin beyond the entrance's and the exit's open sides.
    for (const auto& [row, column, from, to] : {std::array<double, 4>{0, 3, -2.0, -reach},
                                                std::array<double, 4>{36, 51, 36.0 + reach, 38.0}}) {
        bool inked = false;
        const Point end = unit_point(row, column);
        for (double y = from; y <= to; y += 0.05)
            for (double x = end.x - 1.0; x <= end.x + 1.0; x += 0.05) inked = inked || dark(pixel({x, y}));
        if (!inked) fault(describe("no mark in the margin by the opening at", static_cast<int>(row), static_cast<int>(column)));
    }

    if (solution) {
        // Each step of the route: from a cell centre on it to the "S" side it leaves or enters by.
        long route_points = 0;
        for (const auto& centre : centres()) {
            const int r = centre[0], c = centre[1];
            const bool on_route = cells[r][c] == 'S';
            route_points += on_route;
            if (!on_route) {
                for (double dy = -1.2; dy <= 1.2; dy += 0.1)
                    for (double dx = -1.2; dx <= 1.2; dx += 0.1) {
                        const Point u = unit_point(r, c);
                        if (std::hypot(dx, dy) <= 1.2 && red(pixel({u.x + dx, u.y + dy}))) {
                            fault(describe("the solution's line by the centre of the cell off the route at", r, c));
                            dx = dy = 2.0;
                        }
                    }
                continue;
            }
            if (!red(pixel(unit_point(r, c)))) fault(describe("no solution's line over the route cell at", r, c));
            std::string unused;
            for (const Side& s : sides_of(r, c, &unused)) {
                if (cells[s.row][s.column] != 'S') continue;
                ++route_points;
                const Point a = unit_point(r, c), b = unit_point(s.row, s.column);
                for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
                    if (!red(pixel({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)})))
                        fault(describe("no solution's line between the centre and the side at", s.row, s.column));
            }
        }
        // Every "S" is a route cell's centre or one of its sides, which the steps above looked at.
        std::vector<std::string> looked_at(cells.size(), std::string(cells[0].size(), ' '));
        for (const auto& centre : centres()) {
            if (cells[centre[0]][centre[1]] != 'S') continue;
            looked_at[centre[0]][centre[1]] = 'S';
            std::string unused;
            for (const Side& s : sides_of(centre[0], centre[1], &unused))
                if (cells[s.row][s.column] == 'S') looked_at[s.row][s.column] = 'S';
        }
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                if (cells[r][c] == 'S' && looked_at[r][c] != 'S')
                    fault(describe("an \"S\" that is no step of the route at", static_cast<int>(r), static_cast<int>(c)));
        if (route_points < 15) fault("the cell grid holds no route");
    }
    return faults;
}

std::vector<UnitSide> wall_sides(const std::vector<std::string>& cells) {
    std::vector<UnitSide> walls;
    std::set<std::pair<int, int>> seen;
    std::string unused;
    for (const auto& centre : centres())
        for (const Side& s : sides_of(centre[0], centre[1], &unused))
            if (cells[s.row][s.column] == 'W' && seen.insert({s.row, s.column}).second)
                walls.push_back({s.a.x, s.a.y, s.b.x, s.b.y});
    return walls;
}
