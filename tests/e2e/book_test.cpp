// wendril-book from the outside: its PDF read back as a printer would (pdftocairo, pdftotext,
// pdfimages, pdfinfo) and held against the mazes the seeds give, its choice of seeds, its paper,
// and its files when things go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <csignal>
#include <regex>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/display_support.h"
#include "tests/support/plan_check.h"
#include "tests/support/support.h"

namespace {

std::string missing_pdf_tools() {
    std::string missing;
    for (const char* tool : {"pdftocairo", "pdftotext", "pdfimages", "pdfinfo"}) {
        int status = -1;
        shell_output(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
        if (status != 0) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

ProgramResult book(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env = {},
                   const std::string& input = "") {
    RunOptions options;
    options.program = book_binary();
    options.args = std::move(args);
    options.directory = dir;
    options.env = std::move(env);
    options.input = input;
    return run_program(options);
}

std::string run(const std::string& command) {
    int status = -1;
    std::string out = shell_output(command + " 2>&1", &status, 60000);
    EXPECT_EQ(status, 0) << command << ": " << out;
    return out;
}

int pages_of(const std::string& pdf) {
    std::smatch m;
    const std::string info = run("pdfinfo " + shell_quote(pdf));
    return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
}

std::string page_text(const std::string& pdf, int page) {
    return run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + shell_quote(pdf) + " -");
}

struct Stroke {
    std::string colour;
    std::vector<std::array<double, 2>> points;  // as drawn: M and L points in order
    std::vector<bool> moves;                     // whether each point starts a subpath
};

// The stroked paths of one page as pdftocairo's SVG draws them, in page points.
std::vector<Stroke> strokes_of(const std::string& pdf, int page, const std::string& svg) {
    run("pdftocairo -svg -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + shell_quote(pdf) + " " +
        shell_quote(svg));
    const std::string text = read_file(svg);
    std::vector<Stroke> strokes;
    // A stroked path with no fill, its paint in a style attribute (poppler on cairo 1.16) or in
    // attributes of its own (cairo 1.18); the colour without spaces.
    const std::regex path("<path ([^>]*)>");
    const std::regex no_fill("(^|[ ;\"])fill(:|=\")none");
    const std::regex colour("(^|[ ;\"])stroke(:|=\")(rgb\\([^)]*\\))");
    const std::regex points(" d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1];
        std::smatch paint, line;
        if (!std::regex_search(attributes, no_fill) || !std::regex_search(attributes, paint, colour) ||
            !std::regex_search(attributes, line, points))
            continue;
        EXPECT_EQ(attributes.find("transform="), std::string::npos) << "a stroke drawn through a transform";
        Stroke s;
        s.colour = paint[3];
        s.colour.erase(std::remove(s.colour.begin(), s.colour.end(), ' '), s.colour.end());
        std::istringstream d(line[1].str());
        std::string op;
        while (d >> op) {
            double x, y;
            EXPECT_TRUE(op == "M" || op == "L") << op;
            d >> x >> y;
            s.points.push_back({x, y});
            s.moves.push_back(op == "M");
        }
        strokes.push_back(s);
    }
    return strokes;
}

const std::string BLACK = "rgb(0%,0%,0%)";

// The walls of a page's plan (the black lines) against those of CELLS: the same set of sides, once
// each, after mapping the plan's units to the page by the walls' own extent.
std::string walls_faults(const Stroke& walls, const std::vector<std::string>& cells) {
    const std::vector<UnitSide> expected = wall_sides(cells);
    if (walls.points.size() != 2 * expected.size())
        return "the page has " + std::to_string(walls.points.size() / 2) + " wall lines; the maze has " +
               std::to_string(expected.size()) + " walls";
    double ex0 = 1e9, ex1 = -1e9, ey0 = 1e9, ey1 = -1e9, px0 = 1e9, px1 = -1e9, py0 = 1e9, py1 = -1e9;
    for (const UnitSide& w : expected)
        for (auto [x, y] : {std::pair{w.x1, w.y1}, std::pair{w.x2, w.y2}})
            ex0 = std::min(ex0, x), ex1 = std::max(ex1, x), ey0 = std::min(ey0, y), ey1 = std::max(ey1, y);
    for (const auto& p : walls.points)
        px0 = std::min(px0, p[0]), px1 = std::max(px1, p[0]), py0 = std::min(py0, p[1]), py1 = std::max(py1, p[1]);
    const double sx = (px1 - px0) / (ex1 - ex0), sy = (py1 - py0) / (ey1 - ey0);
    if (std::fabs(sx / sy - 1.0) > 1e-3) return "the plan is stretched";
    std::multiset<std::array<long, 4>> want, got;
    auto key = [](double x1, double y1, double x2, double y2) {
        std::array<long, 4> k = {std::lround(x1 * 20), std::lround(y1 * 20), std::lround(x2 * 20), std::lround(y2 * 20)};
        if (std::make_pair(k[0], k[1]) > std::make_pair(k[2], k[3])) k = {k[2], k[3], k[0], k[1]};
        return k;
    };
    for (const UnitSide& w : expected) want.insert(key(w.x1, w.y1, w.x2, w.y2));
    for (std::size_t k = 0; k + 1 < walls.points.size(); k += 2) {
        auto unit = [&](const std::array<double, 2>& p) {
            return std::array<double, 2>{ex0 + (p[0] - px0) / sx, ey0 + (p[1] - py0) / sy};
        };
        const auto a = unit(walls.points[k]), b = unit(walls.points[k + 1]);
        got.insert(key(a[0], a[1], b[0], b[1]));
    }
    return want == got ? "" : "the page's walls are not the maze's";
}

// The solution line: every vertex at a grid point the maze marks "S" (or the entrance's place
// above it), every "S" cell centre on it, in one line.
std::string route_faults(const Stroke& route, const Stroke& walls, const std::vector<std::string>& cells) {
    const std::vector<UnitSide> expected = wall_sides(cells);
    double ex0 = 1e9, ex1 = -1e9, ey0 = 1e9, px0 = 1e9, px1 = -1e9, py0 = 1e9;
    for (const UnitSide& w : expected)
        for (auto [x, y] : {std::pair{w.x1, w.y1}, std::pair{w.x2, w.y2}})
            ex0 = std::min(ex0, x), ex1 = std::max(ex1, x), ey0 = std::min(ey0, y);
    for (const auto& p : walls.points) px0 = std::min(px0, p[0]), px1 = std::max(px1, p[0]), py0 = std::min(py0, p[1]);
    const double s = (px1 - px0) / (ex1 - ex0);
    // cairo joins the steps of a straight run into one line, so a cell on the route may lie
    // inside a line rather than at its end.
    std::vector<std::array<double, 2>> line;
    for (std::size_t k = 0; k < route.points.size(); ++k) {
        if (k > 0 && route.moves[k]) return "the solution is more than one line";
        const double ux = ex0 + (route.points[k][0] - px0) / s, uy = ey0 + (route.points[k][1] - py0) / s;
        line.push_back({ux, uy});
        const int row = static_cast<int>(std::lround(uy)), column = static_cast<int>(std::lround(ux / (std::sqrt(3.0) / 2.0)));
        if (row == 0 && column == 3) continue;  // the entrance
        if (row < 0 || row >= static_cast<int>(cells.size()) || cells[row][column] != 'S')
            return "the solution turns at (" + std::to_string(row) + ", " + std::to_string(column) + "), off the route";
    }
    auto on_line = [&](double x, double y) {
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const double dx = line[k + 1][0] - line[k][0], dy = line[k + 1][1] - line[k][1];
            const double t = std::clamp(((x - line[k][0]) * dx + (y - line[k][1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(line[k][0] + t * dx - x, line[k][1] + t * dy - y) < 0.05) return true;
        }
        return false;
    };
    // Every "S" of the grid (the route's cells and the open sides between them) is on the line.
    for (int r = 1; r < static_cast<int>(cells.size()) - 1; ++r)
        for (int c = 0; c < static_cast<int>(cells[r].size()); ++c)
            if (cells[r][c] == 'S' && !on_line(c * std::sqrt(3.0) / 2.0, r))
                return "the solution misses (" + std::to_string(r) + ", " + std::to_string(c) + ") of the route";
    return "";
}

std::string screen_of(const std::string& dir, const std::string& seed) {
    RunOptions options;
    options.directory = dir;
    options.input = seed + "\nx";
    options.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm"};
    EXPECT_EQ(run_program(options).status, 0);
    return read_file(dir + "/screen.pbm");
}

}  // namespace

// A table of seeds: each puzzle's page shows its number and seed, its plan is that maze with no
// solution and its picture the exact screen; each answer is the route, after every puzzle.
TEST(Book, EachPageIsItsMazeAndTheAnswersComeLast) {
    if (std::string missing = missing_pdf_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    struct Case {
        std::string seed, shown;
    } const cases[] = {
        {"hello", "\"hello\""},
        {"61341790", "\"61341790\""},  // 665 attempts
        {"h\xE9llo", "\"h\\xE9llo\""},  // a byte above 127 that is no UTF-8
        {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
        {"", "\"\""},
        {"a\\b\x01", "\"a\\\\b\\x01\""},
        {"zq", "\"zq\""},
    };
    TempDirectory dir;
    std::string seeds;
    for (const Case& c : cases) seeds += c.seed + "\n";
    {
        FILE* f = std::fopen((dir.path + "/seeds.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(seeds.data(), 1, seeds.size(), f);
        std::fclose(f);
    }
    ProgramResult r = book(dir.path, {"-o", "book.pdf", "--paper", "a4", "--seeds", "seeds.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string pdf = dir.path + "/book.pdf";
    const int n = static_cast<int>(std::size(cases));
    ASSERT_EQ(pages_of(pdf), n + (n + 5) / 6);
    const std::string info = run("pdfinfo " + shell_quote(pdf));
    EXPECT_NE(info.find("Creator:         wendril-book"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           WENDRIL mazes"), std::string::npos) << info;
    run("cd " + shell_quote(dir.path) + " && pdfimages " + shell_quote(pdf) + " image");
    std::vector<SeedMaze> mazes;
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.shown);
        mazes.push_back(maze_of_seed(c.seed + "\n"));
        const std::string text = page_text(pdf, i + 1);
        EXPECT_NE(text.find("Maze " + std::to_string(i + 1) + " \xE2\x80\x94 " + c.shown), std::string::npos) << text;
        EXPECT_NE(text.find("WENDRIL \xE2\x80\x94 " + c.shown), std::string::npos) << text;
        EXPECT_NE(text.find("Start"), std::string::npos);
        EXPECT_NE(text.find("Finish"), std::string::npos);
        EXPECT_EQ(text.find("Solution"), std::string::npos);
        EXPECT_NE(text.find("Page " + std::to_string(i + 1)), std::string::npos);
        int marked = 0;
        for (int col = 3; col + 3 <= 54; col += 4)
            for (int row = (col - 3) / 4 % 2 ? 4 : 2; row + 2 + 2 * ((col - 3) / 4 % 2) <= 36; row += 4)
                marked += mazes.back().cells[row][col] == 'S';
        EXPECT_NE(text.find("route " + std::to_string(marked) + " cells"), std::string::npos) << text;
        const std::vector<Stroke> strokes = strokes_of(pdf, i + 1, dir.path + "/page.svg");
        ASSERT_EQ(strokes.size(), 1u) << "a puzzle's page strokes its walls and nothing else";
        EXPECT_EQ(strokes[0].colour, BLACK);
        EXPECT_EQ(walls_faults(strokes[0], mazes.back().cells), "");
        // The picture: the exact screen, one bit a pixel.
        char name[32];
        std::snprintf(name, sizeof name, "/image-%03d.pbm", i);
        EXPECT_EQ(read_file(dir.path + name), screen_of(dir.path, c.seed));
    }
    // The answers: every maze's solution in the order of the puzzles, after them.
    int answered = 0;
    for (int page = n + 1; page <= pages_of(pdf); ++page) {
        const std::string text = page_text(pdf, page);
        const std::vector<Stroke> strokes = strokes_of(pdf, page, dir.path + "/page.svg");
        for (std::size_t k = 0; k + 1 < strokes.size(); k += 2, ++answered) {
            SCOPED_TRACE(cases[answered].shown);
            EXPECT_NE(text.find("Maze " + std::to_string(answered + 1) + " \xE2\x80\x94 " + cases[answered].shown),
                      std::string::npos) << text;
            ASSERT_EQ(strokes[k].colour, BLACK);
            ASSERT_NE(strokes[k + 1].colour, BLACK);
            EXPECT_EQ(walls_faults(strokes[k], mazes[answered].cells), "");
            EXPECT_EQ(route_faults(strokes[k + 1], strokes[k], mazes[answered].cells), "");
        }
        EXPECT_NE(text.find("Solution"), std::string::npos);
    }
    EXPECT_EQ(answered, n);
    // Two of the seeds are one maze by hand ("hello" and "rello" would be): none here, nothing said.
    EXPECT_EQ(r.err, "");
}

TEST(Book, CountGivesDifferentMazesAndTheSameSeedsForTheSameName) {
    if (std::string missing = missing_pdf_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    TempDirectory dir;
    ProgramResult a = book(dir.path, {"-o", "a.pdf", "--count", "30", "--name", "Class 3B", "--no-pictures"});
    ProgramResult b = book(dir.path, {"-o", "b.pdf", "--count", "30", "--name", "Class 3B", "--no-pictures"});
    ProgramResult other = book(dir.path, {"-o", "c.pdf", "--count", "30", "--name", "Class 3C", "--no-pictures"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, other.out);
    std::vector<std::string> seeds;
    std::istringstream lines(a.out);
    for (std::string line; std::getline(lines, line);) seeds.push_back(line);
    ASSERT_EQ(seeds.size(), 30u);
    std::set<std::vector<std::string>> mazes;
    for (const std::string& seed : seeds) mazes.insert(maze_of_seed(seed + "\n").cells);
    EXPECT_EQ(mazes.size(), 30u);
    EXPECT_EQ(pages_of(dir.path + "/a.pdf"), 30 + 5);
    EXPECT_NE(page_text(dir.path + "/a.pdf", 30).find("Maze 30 \xE2\x80\x94 \"" + seeds[29] + "\""), std::string::npos);

    // Routes of a given length only.
    ProgramResult short_routes = book(dir.path, {"-o", "s.pdf", "--count", "5", "--route", "37-45", "--answers", "none"});
    ASSERT_EQ(short_routes.status, 0) << short_routes.err;
    EXPECT_EQ(pages_of(dir.path + "/s.pdf"), 5);
    for (int page = 1; page <= 5; ++page) {
        std::smatch m;
        const std::string text = page_text(dir.path + "/s.pdf", page);
        ASSERT_TRUE(std::regex_search(text, m, std::regex("route ([0-9]+) cells"))) << text;
        EXPECT_GE(std::stoi(m[1]), 37);
        EXPECT_LE(std::stoi(m[1]), 45);
    }
    // Seeds by hand that make one maze: named, both kept.
    ProgramResult same = book(dir.path, {"-o", "h.pdf", "--no-pictures", "hello", "rello", "zq"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.err, "wendril-book: \"hello\" and \"rello\" give one maze\n");
    EXPECT_EQ(pages_of(dir.path + "/h.pdf"), 3 + 1);
}

TEST(Book, ThePaper) {
    if (std::string missing = missing_pdf_tools(); !missing.empty()) GTEST_SKIP() << "missing: " << missing;
    TempDirectory dir;
    struct Case {
        std::vector<std::string> args, env;
        const char* size;
    } const cases[] = {
        {{"--paper", "a4"}, {"PAPERSIZE=letter"}, "595 x 842"},
        {{"--paper", "letter"}, {}, "612 x 792"},
        {{"--paper", "LETTER"}, {}, "612 x 792"},
        {{}, {"PAPERSIZE=letter"}, "612 x 792"},
        {{}, {"PAPERSIZE=a4"}, "595 x 842"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-o", "p.pdf", "hello"};
        args.insert(args.begin(), c.args.begin(), c.args.end());
        ProgramResult r = book(dir.path, args, c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(run("pdfinfo " + shell_quote(dir.path + "/p.pdf")).find("Page size:       " + std::string(c.size)),
                  std::string::npos) << c.size;
    }
}

TEST(Book, TheCommandLine) {
    TempDirectory dir;
    ProgramResult help = book(dir.path, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage:  wendril-book -o BOOK.pdf", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{}, {"-o", "b.pdf"}, {"hello"}, {"-o", "b.pdf", "--paper", "a5", "x"},
                                               {"-o", "b.pdf", "--count", "0"}, {"-o", "b.pdf", "--count", "3", "hello"},
                                               {"-o", "b.pdf", "--route", "40-30", "--count", "2"},
                                               {"-o", "b.pdf", "--answers", "front", "x"}, {"-o", "b.pdf", "--bogus", "x"},
                                               {"-o", "b.pdf", "--name", "x", "hello"}, {"-o"}}) {
        ProgramResult r = book(dir.path, bad);
        EXPECT_EQ(r.status, 2) << (bad.empty() ? "" : bad.back());
        EXPECT_NE(r.err.find("Usage:  wendril-book"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{});
}

// Whole or not at all: a missing folder, a full disk, a seeds file that is not there; the old book
// as it was, nothing beside it, and nothing in the current directory, ever.
TEST(Book, FilesWholeOrNotAtAll) {
    TempDirectory dir;
    ProgramResult missing = book(dir.path, {"-o", "nowhere/b.pdf", "hello"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "wendril-book: cannot write the book \"nowhere/b.pdf\": No such file or directory\n");
    ProgramResult no_seeds = book(dir.path, {"-o", "b.pdf", "--seeds", "absent.txt"});
    EXPECT_EQ(no_seeds.status, 1);
    EXPECT_EQ(no_seeds.err, "wendril-book: cannot read the seeds file \"absent.txt\": No such file or directory\n");
    EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{});
    // Seeds from standard input, and nothing but the book left.
    ProgramResult piped = book(dir.path, {"-o", "b.pdf", "--seeds", "-"}, {}, "hello\r\nzq\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"b.pdf"});

    if (geteuid() != 0) {
        std::printf("the full disk skipped: mounting a small tmpfs needs root\n");
        return;
    }
    const std::string small = dir.path + "/small";
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=96k") != 0) {
        std::printf("the full disk skipped: cannot mount a tmpfs here (%s)\n", std::strerror(errno));
        return;
    }
    const std::string old_book = small + "/book.pdf";
    {
        FILE* f = std::fopen(old_book.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the old book\n", f);
        std::fclose(f);
    }
    ProgramResult full = book(dir.path, {"-o", "small/book.pdf", "--count", "20"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.rfind("wendril-book: cannot write the book \"small/book.pdf\": No space left on device", 0), 0u)
        << full.err;
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(read_file(old_book), "the old book\n");
    EXPECT_EQ(directory_entries(small), std::vector<std::string>{"book.pdf"});
    umount(small.c_str());
}

// An ending signal in the middle of a book: the old book as it was, nothing beside it.
TEST(Book, ASignalLeavesNothing) {
    TempDirectory dir;
    {
        FILE* f = std::fopen((dir.path + "/book.pdf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the old book\n", f);
        std::fclose(f);
    }
    // Not SIGINT: a shell's background job ignores it, and an ignored signal stays ignored.
    for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(signal_name(signal_number));
        int status = -1;
        shell_output("cd " + shell_quote(dir.path) + " && { " + shell_quote(book_binary()) +
                         " -o book.pdf --count 1000 --name signals >/dev/null 2>&1 & p=$!; sleep 0.3; kill -" +
                         std::to_string(signal_number) + " $p; wait $p; echo $? > status; }",
                     &status, 60000);
        EXPECT_EQ(read_file(dir.path + "/status"), std::to_string(128 + signal_number) + "\n");
        std::remove((dir.path + "/status").c_str());
        EXPECT_TRUE(read_file(dir.path + "/book.pdf") == "the old book\n");
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"book.pdf"});
    }
}

// As a user who may not write where they stand, nor into the book's folder: the book needs no
// writable current directory, and a folder it cannot write keeps the old book.
TEST(Book, NoWritableDirectoryNeeded) {
    if (std::string why = why_no_unprivileged_run(); !why.empty()) GTEST_SKIP() << why;
    TempDirectory dir;
    const std::string here = dir.path + "/here", out = dir.path + "/out", shut = dir.path + "/shut";
    for (const std::string& d : {here, out, shut}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    {
        FILE* f = std::fopen((shut + "/book.pdf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("the old book\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
    ASSERT_EQ(chmod((shut + "/book.pdf").c_str(), 0666), 0);
    RunOptions options;
    options.program = book_binary();
    options.directory = here;  // root's, not the user's: not writable
    options.unprivileged = geteuid() == 0;
    options.args = {"-o", out + "/book.pdf", "hello"};
    ProgramResult r = run_program(options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(out + "/book.pdf"));
    EXPECT_EQ(directory_entries(here), std::vector<std::string>{});
    options.args = {"-o", shut + "/book.pdf", "hello"};
    r = run_program(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wendril-book: cannot write the book \"" + shut + "/book.pdf\": Permission denied\n");
    EXPECT_TRUE(read_file(shut + "/book.pdf") == "the old book\n");
    EXPECT_EQ(directory_entries(shut), std::vector<std::string>{"book.pdf"});
    ASSERT_EQ(chmod(shut.c_str(), 0755), 0);
}
