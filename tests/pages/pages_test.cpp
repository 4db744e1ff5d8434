// The book's layout, held without a PDF: every page's boxes on the paper inside its margins and
// apart, the plans at their shape, the puzzles in order and the answers after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/pages.h"

namespace {
// Asks book_page for each page of books of several sizes and checks the plans, picture and text
// lines it returns as plain rectangles. Plans and pictures come as boxes, box_of makes one of each
// line, and inside and apart then compare them, all in the paper's units with y growing downwards.
// Two counters carried from page to page follow the order of puzzles and answers. The plan's shape
// is that of the SVG's viewBox, 50.765 by 40.
const double PLAN_ASPECT = 50.765 / 40.0, PICTURE_ASPECT = 640.0 / 480.0;

std::vector<BookMaze> mazes_of(int n) {
    std::vector<BookMaze> mazes;
    // Route lengths run from 37 to 76 and then repeat; none is 0, which would be labelled "no
    // route".
    for (int i = 0; i < n; ++i) mazes.push_back({"\"seed " + std::to_string(i) + "\"", 37 + i % 40});
    return mazes;
}

bool inside(const Box& inner, const Box& outer) {
    // Edges may coincide, and the small tolerance absorbs rounding: a plan exactly as wide as the
    // margins allow still counts as inside.
    return inner.x >= outer.x - 1e-9 && inner.y >= outer.y - 1e-9 && inner.x + inner.width <= outer.x + outer.width + 1e-9 &&
           inner.y + inner.height <= outer.y + outer.height + 1e-9;
}

bool apart(const Box& a, const Box& b) {
    // Two rectangles are clear of each other as soon as one ends before the other begins along
    // either axis. Touching edges count as apart.
    return a.x + a.width <= b.x + 1e-9 || b.x + b.width <= a.x + 1e-9 || a.y + a.height <= b.y + 1e-9 ||
           b.y + b.height <= a.y + 1e-9;
}

// A line of text as the box it may take: its width, the font's ascent above the baseline and its
// descent below (DejaVu Sans: 0.76 and 0.24 of the size).
Box box_of(const TextLine& line) {
    // A right-aligned line has its x at the right end. At size 10 with the baseline at 100 the box
    // runs from 92.2 to 102.4, slightly more than the ascent needs.
    return {line.right_aligned ? line.x - line.width : line.x, line.y - 0.78 * line.size, line.width, line.size * 1.02};
}
}  // namespace

TEST(Pages, EveryBoxOnThePaperInsideTheMarginsAndApart) {
    // An answers page holds up to six plans, so 5, 6 and 7 lie on either side of a full page, and
    // 13 puts a single plan on a third.
    for (Paper paper : {Paper::a4, Paper::letter})
        for (bool answers : {true, false})
            for (bool pictures : {true, false})
                for (int n : {1, 5, 6, 7, 13, 100}) {
                    SCOPED_TRACE(std::to_string(n) + (paper == Paper::a4 ? " A4" : " Letter"));
                    const BookOptions options = {paper, answers, pictures, PLAN_ASPECT, PICTURE_ASPECT};
                    const PaperSize size = paper_size(paper);
                    const Box area = {PAGE_MARGIN, PAGE_MARGIN, size.width - 2 * PAGE_MARGIN, size.height - 2 * PAGE_MARGIN};
                    const std::vector<BookMaze> mazes = mazes_of(n);
                    const int pages = book_page_count(n, options);
                    // Adding 5 before dividing rounds up: 7 mazes need 7 + 12 / 6 = 9 pages, and 6
                    // need 6 + 11 / 6 = 7.
                    EXPECT_EQ(pages, n + (answers ? (n + 5) / 6 : 0));
                    // These run on through the whole book, so a maze repeated, left out or out of
                    // turn breaks the sequence.
                    int next_puzzle = 0, next_answer = 0;
                    for (int index = 0; index < pages; ++index) {
                        const BookPage page = book_page(index, mazes, options);
                        std::vector<Box> boxes;
                        for (const PlanPlace& plan : page.plans) {
                            EXPECT_NEAR(plan.box.width / plan.box.height, PLAN_ASPECT, 1e-9);
                            EXPECT_EQ(plan.solution, page.answers);
                            // Puzzles in order first, then every answer in the same order.
                            EXPECT_EQ(plan.maze, page.answers ? next_answer++ : next_puzzle++);
                            boxes.push_back(plan.box);
                        }
                        if (page.answers) {
                            // No answer may appear until every puzzle has had its page.
                            EXPECT_EQ(next_puzzle, n);
                            EXPECT_LE(page.plans.size(), 6u);
                            EXPECT_FALSE(page.has_picture);
                        } else {
                            ASSERT_EQ(page.plans.size(), 1u);
                            EXPECT_EQ(page.has_picture, pictures);
                            // The plan as wide as the margins allow.
                            EXPECT_NEAR(page.plans[0].box.width, area.width, 1e-9);
                        }
                        if (page.has_picture) {
                            // Puzzles come one to a page from the start, so the page's index is
                            // also the maze's.
                            EXPECT_EQ(page.picture_maze, index);
                            EXPECT_NEAR(page.picture.width / page.picture.height, PICTURE_ASPECT, 1e-9);
                            EXPECT_GE(page.picture.height, 150.0);
                            boxes.push_back(page.picture);
                        }
                        for (const TextLine& line : page.lines) boxes.push_back(box_of(line));
                        // The page's number on every page.
                        EXPECT_EQ(page.lines.back().text, "Page " + std::to_string(index + 1));
                        // Each pair is compared once, text against plans and picture included.
                        for (std::size_t a = 0; a < boxes.size(); ++a) {
                            EXPECT_TRUE(inside(boxes[a], area)) << "box " << a << " of page " << index + 1;
                            for (std::size_t b = 0; b < a; ++b)
                                EXPECT_TRUE(apart(boxes[a], boxes[b])) << "boxes " << b << " and " << a << " of page " << index + 1;
                        }
                    }
                    // The order alone would not show mazes missing from the end; the totals do.
                    EXPECT_EQ(next_puzzle, n);
                    EXPECT_EQ(next_answer, answers ? n : 0);
                }
}

TEST(Pages, HeadingsAndLabelsNameEachMaze) {
    const BookOptions options = {Paper::a4, true, true, PLAN_ASPECT, PICTURE_ASPECT};
    std::vector<BookMaze> mazes = {{"\"hello\"", 47}, {"\"zq\"", 0}};
    // Two mazes fill pages 0 and 1 with puzzles, which leaves page 2 for the answers.
    const BookPage first = book_page(0, mazes, options);
    EXPECT_EQ(first.lines[0].text, "Maze 1 \xE2\x80\x94 \"hello\"");
    EXPECT_EQ(first.lines[1].text, "route 47 cells");
    // A length of 0 is put in words rather than as "route 0 cells".
    EXPECT_EQ(book_page(1, mazes, options).lines[1].text, "no route");
    const BookPage answers = book_page(2, mazes, options);
    EXPECT_TRUE(answers.answers);
    EXPECT_EQ(answers.lines[0].text, "Answers");
    EXPECT_EQ(answers.lines[1].text, "Maze 1 \xE2\x80\x94 \"hello\"");
    EXPECT_EQ(answers.lines[2].text, "Maze 2 \xE2\x80\x94 \"zq\"");
}

// Whole points of 1/72 inch: Letter is 8.5 * 72 = 612 by 11 * 72 = 792, and A4 is rounded to the
// nearest point.
TEST(Pages, ThePapers) {
    EXPECT_EQ(paper_size(Paper::a4).width, 595.0);
    EXPECT_EQ(paper_size(Paper::a4).height, 842.0);
    EXPECT_EQ(paper_size(Paper::letter).width, 612.0);
    EXPECT_EQ(paper_size(Paper::letter).height, 792.0);
}
