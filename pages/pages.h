// The book's layout: page sizes, margins, headings, where each plan and picture goes, the answers'
// grid. Pure over the mazes it is given: no drawing, so that tests can hold it without a PDF.
// Lengths are PDF points (1/72 inch) from the page's top left corner.
#pragma once
#include <string>
#include <vector>

enum class Paper { a4, letter };
struct PaperSize {
    double width, height;
};
PaperSize paper_size(Paper paper);
// Every printer prints this close to the paper's edge.
constexpr double PAGE_MARGIN = 36.0;
// Solution plans on one page of answers: two across, three down.
constexpr int ANSWERS_ACROSS = 2, ANSWERS_DOWN = 3;

struct Box {
    double x, y, width, height;
};
// One line of text: its baseline starts at (x, y), or ends there when right_aligned; it is
// narrowed to width if it would run wider.
struct TextLine {
    double x, y, size;
    bool right_aligned, bold;
    double width;
    std::string text;
};
// A plan of maze number MAZE (from 0), as large as fits in BOX at the plan's own shape.
struct PlanPlace {
    int maze;
    bool solution;
    Box box;
};

// What the layout needs to know of each maze: its seed as the page shows it and its route.
struct BookMaze {
    std::string seed_label;  // quoted and escaped already
    int route_cells;
};
struct BookOptions {
    Paper paper;
    bool answers;           // the solution plans at the back
    bool pictures;          // each puzzle's 3D picture
    double plan_aspect;     // a plan's width over its height
    double picture_aspect;  // the screen's, as a person sees it
};

struct BookPage {
    bool answers;  // a page of answers, else a puzzle
    std::vector<TextLine> lines;
    std::vector<PlanPlace> plans;
    bool has_picture;
    int picture_maze;
    Box picture;
};

int book_page_count(int mazes, const BookOptions& options);
// Page INDEX (from 0) of the book of MAZES: the puzzles one to a page in their order, then the
// answers, six to a page.
BookPage book_page(int index, const std::vector<BookMaze>& mazes, const BookOptions& options);
// "Maze 3", as headings and labels name maze INDEX (from 0).
std::string maze_name(int index);
// Where a plan of the given shape lies inside BOX: as large as fits, centred.
Box fit_plan(const Box& box, double aspect);
