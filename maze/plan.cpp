// The plan: the maze seen from above, as a standalone SVG drawn from the cell grid.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "maze/maze.h"
#include "platform/text/utf8.h"

namespace {
const double ROOT_3 = std::sqrt(3.0);

using Point = PlanPoint;

// Grid point (row, column) in the plan's units: cell centres then form a regular lattice.
Point grid_point(double row, double column) { return {column * ROOT_3 / 2.0, row}; }

// Thousandths, rounded half away from zero, trailing zeros dropped: the same text on every
// build and in every locale.
void put_number(std::string& out, double value) {
    // Rounded here rather than by llround, which alone would make the program load libm.
    const double x = value * 1000.0;
    long long m = static_cast<long long>(x);
    const double rest = x - static_cast<double>(m);  // exact: m is x without its fraction
    if (rest >= 0.5) ++m;
    else if (rest <= -0.5) --m;
    if (m < 0) {
        out += '-';
        m = -m;
    }
    out += std::to_string(m / 1000);
    int fraction = static_cast<int>(m % 1000);
    if (fraction == 0) return;
    char digits[4] = {static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                      static_cast<char>('0' + fraction % 10), '\0'};
    int length = 3;
    while (digits[length - 1] == '0') --length;
    out += '.';
    out.append(digits, static_cast<std::size_t>(length));
}

void put_point(std::string& out, Point p) {
    put_number(out, p.x);
    out += ' ';
    put_number(out, p.y);
}

// The seed line as XML character data: what XML cannot hold (control characters, bytes that
// are no UTF-8) becomes U+FFFD.
void put_text(std::string& out, const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = s + std::strlen(text);
    std::uint32_t code = 0;
    while (*s != 0) {
        const unsigned char b = *s;
        if (b == '&') out += "&amp;";
        else if (b == '<') out += "&lt;";
        else if (b == '>') out += "&gt;";
        else if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
        else if (std::size_t n = b >= 0x80 ? utf8_character_length(s, static_cast<std::size_t>(end - s), &code) : 0; n > 0) {
            // XML admits neither U+FFFE nor U+FFFF: one replacement for the whole character.
            if (code == 0xFFFE || code == 0xFFFF) out += "\xEF\xBF\xBD";
            else out.append(reinterpret_cast<const char*>(s), n);
            s += n;
            continue;
        } else {
            out += "\xEF\xBF\xBD";
        }
        ++s;
    }
}

constexpr int MAX_CELL_ROWS = 64, MAX_CELL_COLUMNS = 64;

// The route has no branches: from the entrance, each cell's one "S" side other than the one it
// was entered by leads on, until the exit in the last row. Its sides in order, as directions.
struct Route {
    int sides[MAX_CELL_ROWS * MAX_CELL_COLUMNS];
    int count = 0;
    bool exits = false;   // the last side is the exit's
    bool strays = false;  // the last side leads off the grid (a broken grid)
};

Route find_route(char** cells, int last_cell_row, int last_cell_column) {
    Route route;
    int r = 2, c = 3, from = 2;
    while (route.count < MAX_CELL_ROWS * MAX_CELL_COLUMNS) {
        int next = -1;
        for (int q = 0; q < 6 && next < 0; ++q)
            if (q != from && cells[r + BASE_DROW[q]][c + BASE_DCOL[q]] == 'S') next = q;
        if (next < 0) break;
        route.sides[route.count++] = next;
        const int mr = r + BASE_DROW[next], mc = c + BASE_DCOL[next];
        if (mr >= last_cell_row) {
            route.exits = true;
            break;
        }
        r = mr + BASE_DROW[next], c = mc + BASE_DCOL[next];
        if (r < 2 || r > last_cell_row - 2 || c < 3 || c > last_cell_column - 3) {
            route.strays = true;
            break;
        }
        from = 5 - next;  // directions q and 5 - q are opposite
    }
    return route;
}

// The maze in words, for a reader who cannot see it: its cells, its ends, the solution's length,
// and with SOLUTION the route, runs of one direction counted.
void put_words(std::string& out, const Route& route, int cells, bool solution) {
    out += std::to_string(cells) + " hexagonal cells, entered at the top left and left at the bottom right";
    if (!route.exits) {
        out += '.';
        return;
    }
    const int crossed = route.count - 1;  // the sides between two cells
    out += "; the solution passes through " + std::to_string(crossed + 1) + " of the " + std::to_string(cells) +
           " cells.";
    if (!solution) return;
    out += " From the entrance it goes down into the first cell, then ";
    for (int i = 0; i < crossed;) {
        int j = i;
        while (j < crossed && route.sides[j] == route.sides[i]) ++j;
        const int q = route.sides[i];
        if (i > 0) out += ", ";
        out += BASE_DROW[q] < 0 ? "up" : "down";
        if (BASE_DCOL[q] != 0) out += BASE_DCOL[q] < 0 ? " and left" : " and right";
        if (j - i > 1) out += " " + std::to_string(j - i) + " times";
        i = j;
    }
    out += ", and down out of the last.";
}
}  // namespace

double maze_plan_aspect(std::int16_t last_cell_row, std::int16_t last_cell_column) {
    return (last_cell_column * ROOT_3 / 2.0 + 4.0) / (last_cell_row + 4.0);
}

MazePlan maze_plan(char** cells, std::int16_t last_cell_row, std::int16_t last_cell_column, bool solution) {
    MazePlan plan{};
    if (last_cell_row >= MAX_CELL_ROWS || last_cell_column >= MAX_CELL_COLUMNS) return plan;
    plan.origin = {-2.0, -2.0};
    plan.width = last_cell_column * ROOT_3 / 2.0 + 4.0;
    plan.height = last_cell_row + 4.0;
    for (int c = 3; c + 3 <= last_cell_column; c += 4)
        for (int r = (c - 3) / 4 % 2 ? 4 : 2; r + 2 + 2 * ((c - 3) / 4 % 2) <= last_cell_row; r += 4) ++plan.cells;
    const Route route = find_route(cells, last_cell_row, last_cell_column);
    plan.route_cells = route.exits ? route.count : 0;

    // Each side of each cell once: the grid point at its midpoint says whether it is a wall.
    bool seen[MAX_CELL_ROWS][MAX_CELL_COLUMNS] = {};
    const double half_side = 2.0 / ROOT_3;
    for (int c = 3; c + 3 <= last_cell_column; c += 4) {
        const int odd = (c - 3) / 4 % 2;
        for (int r = odd ? 4 : 2; r + 2 + 2 * odd <= last_cell_row; r += 4) {
            for (int q = 0; q < 6; ++q) {
                const int mr = r + BASE_DROW[q], mc = c + BASE_DCOL[q];
                if (seen[mr][mc]) continue;
                seen[mr][mc] = true;
                if (cells[mr][mc] != 'W') continue;
                // The side runs across the half step, half a side to either hand of its midpoint.
                const Point centre = grid_point(r, c), middle = grid_point(mr, mc);
                const double ux = (middle.x - centre.x) / 2.0, uy = (middle.y - centre.y) / 2.0;
                plan.walls.push_back({{middle.x - uy * half_side, middle.y + ux * half_side},
                                      {middle.x + uy * half_side, middle.y - ux * half_side}});
            }
        }
    }
    // Outside the maze: an arrow down into the entrance (0, 3), another down out of the exit.
    const Point entrance = grid_point(0, 3), exit = grid_point(last_cell_row, last_cell_column - 3);
    const double arrow_gap = 0.5, arrow_length = 1.2, arrow_half_width = 0.6;
    plan.entrance_arrow = {{{entrance.x - arrow_half_width, entrance.y - arrow_gap - arrow_length},
                            {entrance.x + arrow_half_width, entrance.y - arrow_gap - arrow_length},
                            {entrance.x, entrance.y - arrow_gap}}};
    plan.exit_arrow = {{{exit.x - arrow_half_width, exit.y + arrow_gap},
                        {exit.x + arrow_half_width, exit.y + arrow_gap},
                        {exit.x, exit.y + arrow_gap + arrow_length}}};
    // The words stay in the margins, clear of the cells: above the top row, below the bottom one.
    const double size = 1.1, top_line = -0.75, bottom_line = last_cell_row + 1.55, beside = 0.9;
    const double right = plan.origin.x + plan.width - 0.35;
    plan.start = {{entrance.x + beside, top_line}, false, size, 5.0};
    const double caption_left = plan.start.at.x + plan.start.width + 1.0;
    plan.caption = {{right, top_line}, true, size, right - caption_left};
    plan.finish = {{exit.x - beside, bottom_line}, true, size, 6.0};
    plan.solution_label = {{0.0, bottom_line}, false, size, 12.0};

    if (solution) {
        plan.route.push_back(entrance);
        int r = 2, c = 3;
        plan.route.push_back(grid_point(r, c));
        for (int i = 0; i < route.count; ++i) {
            const int q = route.sides[i];
            plan.route.push_back(grid_point(r + BASE_DROW[q], c + BASE_DCOL[q]));
            if ((route.exits || route.strays) && i + 1 == route.count) break;
            r += 2 * BASE_DROW[q], c += 2 * BASE_DCOL[q];
            plan.route.push_back(grid_point(r, c));
        }
    }
    return plan;
}

namespace {
// How many characters the seed line shows as, each a byte outside UTF-8 sequences.
int characters_of(const char* text) {
    int count = 0;
    for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s != 0; ++s)
        if ((*s & 0xC0u) != 0x80u) ++count;
    return count;
}

void put_line_of_words(std::string& out, const PlanWords& words, const char* text, const char* seed) {
    out += words.right_aligned ? "<text class=\"words right\" x=\"" : "<text class=\"words\" x=\"";
    put_number(out, words.at.x);
    out += "\" y=\"";
    put_number(out, words.at.y);
    out += '"';
    // No font's widths are known here: a line that may run too long for its place is fitted to it.
    const int characters = characters_of(text) + (seed != nullptr ? characters_of(seed) + 2 : 0);
    if (characters * 0.62 * words.size > words.width) {
        out += " textLength=\"";
        put_number(out, words.width);
        out += "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    out += '>';
    out += text;
    if (seed != nullptr) {
        out += '"';
        put_text(out, seed);
        out += '"';
    }
    out += "</text>\n";
}

void put_arrow(std::string& out, const std::array<PlanPoint, 3>& arrow) {
    out += 'M';
    put_point(out, arrow[0]);
    out += 'L';
    put_point(out, arrow[1]);
    out += 'L';
    put_point(out, arrow[2]);
    out += 'Z';
}
}  // namespace

std::string maze_plan_svg(char** cells, std::int16_t last_cell_row, std::int16_t last_cell_column,
                          const char* seed, bool solution) {
    std::string out;
    if (last_cell_row >= MAX_CELL_ROWS || last_cell_column >= MAX_CELL_COLUMNS) return out;
    const MazePlan plan = maze_plan(cells, last_cell_row, last_cell_column, solution);
    out.reserve(24 * 1024);
    // 180 mm wide fits A4 and US Letter with room for margins either way up.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"180mm\" height=\"";
    put_number(out, 180.0 * plan.height / plan.width);
    out += "mm\" viewBox=\"";
    put_point(out, plan.origin);
    out += ' ';
    put_number(out, plan.width);
    out += ' ';
    put_number(out, plan.height);
    out += "\">\n<title>WENDRIL maze";
    if (solution) out += " and its solution";
    out += ", seed \"";
    put_text(out, seed);
    out += "\"</title>\n"
           "<desc>The maze seen from above: its walls in black, arrows at the entrance (Start) and the exit (Finish)";
    if (solution) out += ", the solution as a thick red line";
    out += ". ";
    const Route route = find_route(cells, last_cell_row, last_cell_column);
    put_words(out, route, plan.cells, solution);
    // Strokes only where a line is meant: a renderer that strokes by default draws no frame.
    out += "</desc>\n"
           "<style type=\"text/css\">\n"
           ".paper { fill: #fff; stroke: none; }\n"
           ".walls { fill: none; stroke: #000; stroke-width: 0.25; stroke-linecap: round; }\n"
           ".ends { fill: #000; stroke: none; }\n"
           ".words { font-family: sans-serif; font-size: 1.1px; fill: #000; stroke: none; }\n"
           ".right { text-anchor: end; }\n"
           ".solution { fill: none; stroke: #e0301e; stroke-width: 0.8; stroke-linecap: round; "
           "stroke-linejoin: round; }\n"
           "</style>\n"
           "<rect class=\"paper\" x=\"";
    put_number(out, plan.origin.x);
    out += "\" y=\"";
    put_number(out, plan.origin.y);
    out += "\" width=\"";
    put_number(out, plan.width);
    out += "\" height=\"";
    put_number(out, plan.height);
    out += "\"/>\n<path class=\"walls\" d=\"";
    bool first = true;
    for (const PlanLine& wall : plan.walls) {
        if (!first) out += ' ';
        first = false;
        out += 'M';
        put_point(out, wall.a);
        out += 'L';
        put_point(out, wall.b);
    }
    out += "\"/>\n<path class=\"ends\" d=\"";
    put_arrow(out, plan.entrance_arrow);
    out += ' ';
    put_arrow(out, plan.exit_arrow);
    out += "\"/>\n";
    put_line_of_words(out, plan.caption, "WENDRIL \xE2\x80\x94 ", seed);
    put_line_of_words(out, plan.start, PLAN_START_WORD, nullptr);
    put_line_of_words(out, plan.finish, PLAN_FINISH_WORD, nullptr);
    if (solution) {
        put_line_of_words(out, plan.solution_label, PLAN_SOLUTION_WORD, nullptr);
        out += "<polyline class=\"solution\" points=\"";
        for (std::size_t i = 0; i < plan.route.size(); ++i) {
            if (i > 0) out += ' ';
            put_point(out, plan.route[i]);
        }
        out += "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}
