/*
 * Computes where everything on one page of the book goes, as text lines, plan boxes and an
 * optional picture box. book_page compares the index with the number of mazes to choose a puzzle
 * page or an answers page, then works down from the heading to the band kept for the foot. Both
 * kinds shrink their drawings into the remaining room through fit_plan. Nothing is kept between
 * calls, so pages can be asked for in any order, but book_page_count must be given the same mazes
 * and options for the two to agree.
 */
#include "pages/pages.h"

#include <algorithm>

namespace {
constexpr double HEADING_SIZE = 15.0, ROUTE_SIZE = 11.0, FOOT_SIZE = 9.0, LABEL_SIZE = 10.0;
constexpr double GAP = 12.0;
// Of a line's size, how far its letters reach above the baseline and below it.
constexpr double ASCENT = 0.8, DESCENT = 0.25;

// The part of the page inside the margins.
Box inside(Paper paper) {
    const PaperSize size = paper_size(paper);
    // A4 leaves 523 by 770 points, letter 540 by 720.
    return {PAGE_MARGIN, PAGE_MARGIN, size.width - 2.0 * PAGE_MARGIN, size.height - 2.0 * PAGE_MARGIN};
}

std::string route_words(int cells) {
    return cells > 0 ? "route " + std::to_string(cells) + " cells" : std::string("no route");
}

// The page's number, at the foot of the page on the right, its descenders inside the margin.
TextLine foot(const Box& area, int index) {
    return {area.x + area.width, area.y + area.height - DESCENT * FOOT_SIZE, FOOT_SIZE, true, false, area.width, "Page " + std::to_string(index + 1)};
}
}  // namespace

PaperSize paper_size(Paper paper) {
    return paper == Paper::letter ? PaperSize{612.0, 792.0} : PaperSize{595.0, 842.0};
}

std::string maze_name(int index) { return "Maze " + std::to_string(index + 1); }

// Tries the full width first and falls back to the full height if that is too tall: a 200 by 100
// box with aspect 1 gives a 100 by 100 plan, moved 50 to the right. The aspect must be above zero,
// as it divides.
Box fit_plan(const Box& box, double aspect) {
    double width = box.width, height = box.width / aspect;
    if (height > box.height) height = box.height, width = box.height * aspect;
    return {box.x + (box.width - width) / 2.0, box.y + (box.height - height) / 2.0, width, height};
}

int book_page_count(int mazes, const BookOptions& options) {
    const int per_page = ANSWERS_ACROSS * ANSWERS_DOWN;
    // Rounds up, so a partly filled answers page counts: 7 mazes with answers make 7 + 2 = 9
    // pages.
    return mazes + (options.answers ? (mazes + per_page - 1) / per_page : 0);
}

// The index must not be negative. options.answers is not consulted here: an index at or past the
// number of mazes gives an answers page regardless, so callers stay below book_page_count.
BookPage book_page(int index, const std::vector<BookMaze>& mazes, const BookOptions& options) {
    // Value-initialised, so both flags start false and has_picture stays false unless a picture
    // finds room.
    BookPage page{};
    const Box area = inside(options.paper);
    const int count = static_cast<int>(mazes.size());
    const double heading_base = area.y + HEADING_SIZE * ASCENT;
    const double foot_band = FOOT_SIZE + GAP;
    if (index < count) {
        // The heading: the maze's number and seed on the left, its route's length on the right.
        const BookMaze& maze = mazes[static_cast<std::size_t>(index)];
        const TextLine route = {area.x + area.width, heading_base, ROUTE_SIZE, true, false, area.width * 0.3,
                                route_words(maze.route_cells)};
        // The two widths leave GAP between seed and route: on A4, 354.1 + 12 + 156.9 = 523.
        page.lines.push_back({area.x, heading_base, HEADING_SIZE, false, true, area.width * 0.7 - GAP,
                              maze_name(index) + " \xE2\x80\x94 " + maze.seed_label});
        page.lines.push_back(route);
        const double top = area.y + HEADING_SIZE + GAP;
        const double bottom = area.y + area.height - foot_band;
        // The plan as wide as the page; the picture in what is left below it.
        Box plan = {area.x, top, area.width, std::min(area.width / options.plan_aspect, bottom - top)};
        // Changes the box only when its height was capped. On A4 the room is 722 high, so aspect
        // 0.5 would need 1046 and the plan narrows to 361, centred.
        plan = fit_plan(plan, options.plan_aspect);
        page.plans.push_back({index, false, plan});
        if (options.pictures) {
            const double picture_top = plan.y + plan.height + GAP;
            const Box room = {area.x, picture_top, area.width, bottom - picture_top};
            // A plan that fills the height leaves bottom - picture_top at -12, and the page then
            // goes without a picture.
            if (room.height > 0.0) {
                page.has_picture = true;
                page.picture_maze = index;
                page.picture = fit_plan(room, options.picture_aspect);
            }
        }
        page.lines.push_back(foot(area, index));
        return page;
    }
    page.answers = true;
    const int per_page = ANSWERS_ACROSS * ANSWERS_DOWN;
    // With 7 mazes, page index 8 is the second answers page and starts at maze index 6.
    const int first = (index - count) * per_page;
    page.lines.push_back({area.x, heading_base, HEADING_SIZE, false, true, area.width, "Answers"});
    const double top = area.y + HEADING_SIZE + GAP;
    const double cell_width = (area.width - GAP * (ANSWERS_ACROSS - 1)) / ANSWERS_ACROSS;
    // Two gaps separate three rows: on A4, (722 - 24) / 3 is about 232.7 points each.
    const double cell_height = (area.y + area.height - foot_band - top - GAP * (ANSWERS_DOWN - 1)) / ANSWERS_DOWN;
    for (int k = 0; k < per_page && first + k < count; ++k) {
        const int maze = first + k;
        // Fills row by row: k = 3 is the right-hand cell of the second row.
        const Box cell = {area.x + (k % ANSWERS_ACROSS) * (cell_width + GAP),
                          top + (k / ANSWERS_ACROSS) * (cell_height + GAP), cell_width, cell_height};
        const double label_base = cell.y + LABEL_SIZE * ASCENT;
        page.lines.push_back({cell.x, label_base, LABEL_SIZE, false, true, cell.width,
                              maze_name(maze) + " \xE2\x80\x94 " + mazes[static_cast<std::size_t>(maze)].seed_label});
        // The label's size and 4 points of space come off the top, so the plan cannot run into its
        // label.
        const Box room = {cell.x, cell.y + LABEL_SIZE + 4.0, cell.width, cell.height - LABEL_SIZE - 4.0};
        page.plans.push_back({maze, true, fit_plan(room, options.plan_aspect)});
    }
    // Numbering carries on from the puzzles, because index counts through the whole book.
    page.lines.push_back(foot(area, index));
    return page;
}
