// The run of wendril-book: the command line, the mazes one after another in this process, each
// page drawn as soon as its maze is made and written out at once.
#include "book/book.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/files/scratch_in_memory.h"
#include "platform/graphics/graphics.h"
#include "platform/pdf/pdf.h"
#include "platform/signals/signals.h"
#include "store/store.h"

namespace {
// Printed to stdout for --help and to stderr after a usage error. The limit of 1000 and the
// default name are written out here, so they must be changed together with MAX_COUNT and Request.
const char* const USAGE =
    "Usage:  wendril-book -o BOOK.pdf [OPTION...] SEED...\n"
    "        wendril-book -o BOOK.pdf [OPTION...] --seeds FILE\n"
    "        wendril-book -o BOOK.pdf [OPTION...] --count N [--name TEXT] [--route MIN-MAX]\n"
    "        wendril-book --help\n"
    "\n"
    "Writes one PDF of WENDRIL mazes: each puzzle on a page of its own with its number, seed,\n"
    "route length and 3D picture, and the answers (the solutions) at the back.\n"
    "\n"
    "  -o, --output BOOK.pdf   the file to write (replaced whole, or left as it was)\n"
    "  --paper a4|letter       the paper (default: PAPERSIZE, /etc/papersize, else a4)\n"
    "  --answers back|none     the solutions at the back (default), or none\n"
    "  --no-pictures           no 3D picture on the puzzles' pages\n"
    "  --seeds FILE            one seed line per line (- for standard input), as wendril reads one\n"
    "  --count N               N seeds (1 to 1000) that give N different mazes, printed one a line\n"
    "  --name TEXT             what --count draws its seeds from (default: maze); the same name\n"
    "                          gives the same seeds\n"
    "  --route MIN-MAX         with --count, only mazes whose route passes through MIN to MAX cells\n"
    "  --help                  this text\n"
    "  --                      every argument after it is a seed, even one that starts with -\n";

constexpr int MAX_COUNT = 1000;

// What the command line asked for. Zero stands for "not given" in count and route_max, which works
// because the parser accepts no number below 1 for either.
struct Request {
    std::string output;
    bool paper_given = false;
    Paper paper = Paper::a4;
    bool answers = true, pictures = true;
    std::vector<std::string> seeds;
    bool seeds_file_given = false;
    std::string seeds_file;
    int count = 0;
    std::string name = "maze";
    bool name_given = false;
    int route_min = 0, route_max = 0;
};

void say(const std::string& text) {
    std::fputs(("wendril-book: " + text + "\n").c_str(), stderr);
}

// Returns the exit status, so that a caller can report and leave in one statement. Status 2 is for
// a wrong command line; a run that fails later ends with 1.
int bad_usage(const std::string& why) {
    say(why);
    std::fputs(USAGE, stderr);
    return 2;
}

// Digits alone are taken: no sign, no space, no empty text. On false, *value keeps what it had.
bool whole_number(const std::string& text, int low, int high, int* value) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow before the range is tested.
    if (text.empty() || text.size() > 9) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

// The command line into REQUEST; 0, or the exit status to end with (usage given).
int read_command_line(int argc, char** argv, Request* request, bool* help) {
    bool options_end = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        // Takes the next argument whatever it looks like, even one that starts with "-", and moves
        // k past it so that the loop does not read it again as an option or a seed.
        auto value = [&](std::string* out) {
            if (k + 1 >= argc) return false;
            *out = argv[++k];
            return true;
        };
        std::string v;
        // A lone "-" and an empty argument count as seeds. This test comes first, so after "--"
        // even "--help" is a seed.
        if (options_end || argument.empty() || argument[0] != '-' || argument == "-") {
            request->seeds.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help" || argument == "-h") {
            *help = true;
        } else if (argument == "-o" || argument == "--output") {
            // An empty name is refused here because the check after the loop takes an empty output
            // to mean that -o was not given.
            if (!value(&request->output) || request->output.empty()) return bad_usage(argument + " needs a file name");
        } else if (argument == "--paper") {
            if (!value(&v) || !paper_of_name(v, &request->paper))
                return bad_usage("--paper takes a4 or letter");
            request->paper_given = true;
        } else if (argument == "--answers") {
            if (!value(&v) || (v != "back" && v != "none")) return bad_usage("--answers takes back or none");
            request->answers = v == "back";
        } else if (argument == "--no-pictures") {
            request->pictures = false;
        } else if (argument == "--seeds") {
            if (!value(&request->seeds_file)) return bad_usage("--seeds needs a file name");
            request->seeds_file_given = true;
        } else if (argument == "--count") {
            if (!value(&v) || !whole_number(v, 1, MAX_COUNT, &request->count))
                return bad_usage("--count takes a number from 1 to " + std::to_string(MAX_COUNT));
        } else if (argument == "--name") {
            if (!value(&request->name)) return bad_usage("--name needs a text");
            request->name_given = true;
        } else if (argument == "--route") {
            // For "20-40" the dash is at 2, so the parts are "20" and "40". "20-" and "-40" leave
            // one part empty, which whole_number refuses; a missing value is treated like a text
            // without a dash.
            const std::size_t dash = value(&v) ? v.find('-') : std::string::npos;
            if (dash == std::string::npos || !whole_number(v.substr(0, dash), 1, 999, &request->route_min) ||
                !whole_number(v.substr(dash + 1), 1, 999, &request->route_max) ||
                request->route_min > request->route_max)
                return bad_usage("--route takes MIN-MAX, two numbers of cells with MIN not above MAX (for example 20-40)");
        } else {
            return bad_usage("unknown option " + argument);
        }
    }
    // Help needs neither -o nor seeds, so it is answered before those checks. A bad option
    // anywhere on the line has already returned 2 from the loop.
    if (*help) return 0;
    if (request->output.empty()) return bad_usage("-o BOOK.pdf is missing");
    // Looks at whether seeds were listed, not at what they hold: a single empty SEED is enough.
    const bool listed = !request->seeds.empty() || request->seeds_file_given;
    if (request->count > 0 && listed) return bad_usage("--count makes its own seeds: give no SEED and no --seeds");
    if (request->count == 0 && !listed) return bad_usage("no seeds: give SEED..., --seeds FILE or --count N");
    if (request->count == 0 && (request->name_given || request->route_max > 0))
        return bad_usage("--name and --route go with --count");
    return 0;
}

// Appends to *bytes in blocks, so input of unknown length, such as a pipe, works too. What was
// read before an error stays in *bytes.
bool read_whole(const std::string& path, std::string* bytes, std::string* reason) {
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes->append(block, n);
    const bool failed = std::ferror(f) != 0;
    // The reason is taken before fclose, which may change errno.
    if (failed) *reason = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return !failed;
}

// The maze of SEED made in the run's work arrays (the cell grid, the raster, the seed line); with
// RELIEF also its picture in the framebuffer. False when paging failed.
bool make_maze(const std::string& seed, bool relief) {
    // The result stays in globals that the next call overwrites: callers must use the cell grid,
    // path_cells and seed_text before they make another maze.
    const Dimensions& d = dimensions;
    RunState& s = run_state;
    generate_maze_of_seed(seed.c_str(), s.seed_digits, s.cell_grid, s.wall_raster, d.last_cell_column, d.last_cell_row,
                          s.path_stack, d.last_raster_column, d.last_raster_row, d.cell_count, d.hex_columns,
                          d.hex_rows);
    // Without relief the store is not touched and the result is true, so choose_seeds and the
    // answer pages need not test it.
    if (!relief) return true;
    // Each maze's records start afresh: the store is emptied and filled again.
    close_scratch_file();
    // The fill reports failure by its own result. The relief phases return true from run_phase
    // even then, so store_failed is asked after each of them, and again after the picture.
    if (!run_phase(Phase::fill)) return false;
    for (Phase phase : RELIEF_PHASES) {
        run_phase(phase);
        if (store_failed()) return false;
    }
    // One framebuffer serves every puzzle, so the picture before this one has to go first.
    graphics_clear();
    run_phase(Phase::picture);
    return !store_failed();
}

// Which maze the cell grid holds, to tell two seeds' mazes apart.
std::uint64_t maze_identity() {
    // An FNV-1a hash of the grid, row by row. Equal grids give equal values, and 64 bits make a
    // chance match of two different ones very unlikely.
    std::uint64_t h = 14695981039346656037ULL;
    for (int r = 0; r < dimensions.cell_rows; ++r)
        for (int c = 0; c < dimensions.cell_columns; ++c) {
            // Through unsigned char, so that a cell with its top bit set changes the low byte
            // alone and the value does not depend on whether char is signed.
            h ^= static_cast<unsigned char>(run_state.cell_grid[r][c]);
            h *= 1099511628211ULL;
        }
    return h;
}

// The --count seeds: candidates in their order, each kept when its maze is new and its route fits.
bool choose_seeds(const Request& request, std::vector<std::string>* seeds) {
    // Zero tells count_candidate to start its generator from the name. Starting there on each run
    // is what makes one name give the same seeds again.
    std::uint64_t state = 0;
    std::set<std::uint64_t> mazes;
    std::set<std::string> tried;
    // Eight bytes of a name leave no room for digits; the candidates are then fewer.
    for (long attempt = 0; attempt < 200000 && static_cast<int>(seeds->size()) < request.count; ++attempt) {
        const std::string seed = count_candidate(request.name, &state);
        // A candidate drawn before would give the same maze, so it is dropped before the cost of
        // making it.
        if (!tried.insert(seed).second) continue;
        make_maze(seed, false);
        // path_cells belongs to the maze just made. The route is tested before the hash, so a maze
        // of the wrong length is not entered in the set.
        if (request.route_max > 0 && (path_cells < request.route_min || path_cells > request.route_max)) continue;
        if (mazes.insert(maze_identity()).second) seeds->push_back(seed);
    }
    // On false, *seeds still holds the ones found, and run_book tells the user how many there are.
    return static_cast<int>(seeds->size()) == request.count;
}

// Plan units to points: the plan's paper fills BOX.
struct PlanMap {
    // The factor from plan units to points, and the place on the page where the plan's point (0,
    // 0) falls.
    double scale, x, y;
    double px(const PlanPoint& p) const { return x + p.x * scale; }
    double py(const PlanPoint& p) const { return y + p.y * scale; }
};

void draw_words(const PlanMap& m, const PlanWords& words, const std::string& text) {
    pdf_text(m.px(words.at), m.py(words.at), words.size * m.scale, text.c_str(), words.right_aligned,
             words.width * m.scale, false);
}

void draw_arrow(const PlanMap& m, const std::array<PlanPoint, 3>& arrow) {
    double xy[6];
    for (int k = 0; k < 3; ++k) xy[2 * k] = m.px(arrow[k]), xy[2 * k + 1] = m.py(arrow[k]);
    pdf_fill_polygon(xy, 3, PDF_BLACK);
}

// The plan of the maze in the cell grid, as the SVG plan draws it, fitted to BOX.
void draw_plan(const Box& box, bool solution, const std::string& label) {
    const MazePlan plan = maze_plan(run_state.cell_grid, dimensions.last_cell_row, dimensions.last_cell_column, solution);
    // The width alone sets the scale, for both directions. The height fits because run_book gives
    // the page layout the plan's own aspect.
    const double scale = box.width / plan.width;
    // Shifted so that the plan's origin lands on the box's corner. With scale 2, box.x 50 and
    // origin.x 10 the offset is 30, and the point at 10 goes to 30 + 20 = 50.
    const PlanMap m = {scale, box.x - plan.origin.x * scale, box.y - plan.origin.y * scale};
    std::vector<double> xy;
    xy.reserve(plan.walls.size() * 4);
    for (const PlanLine& wall : plan.walls) {
        xy.push_back(m.px(wall.a));
        xy.push_back(m.py(wall.a));
        xy.push_back(m.px(wall.b));
        xy.push_back(m.py(wall.b));
    }
    // The count is of lines, each four numbers in xy, not of numbers. Line widths are in plan
    // units and scale with the plan.
    pdf_stroke_lines(xy.data(), static_cast<int>(plan.walls.size()), 0.25 * scale, PDF_BLACK);
    draw_arrow(m, plan.entrance_arrow);
    draw_arrow(m, plan.exit_arrow);
    draw_words(m, plan.caption, "WENDRIL \xE2\x80\x94 " + label);
    draw_words(m, plan.start, PLAN_START_WORD);
    draw_words(m, plan.finish, PLAN_FINISH_WORD);
    // The route is drawn last so that it lies over the walls, at 0.8 units against their 0.25.
    if (solution) {
        draw_words(m, plan.solution_label, PLAN_SOLUTION_WORD);
        xy.clear();
        for (const PlanPoint& p : plan.route) {
            xy.push_back(m.px(p));
            xy.push_back(m.py(p));
        }
        pdf_stroke_polyline(xy.data(), static_cast<int>(plan.route.size()), 0.8 * scale, {0xe0 / 255.0, 0x30 / 255.0, 0x1e / 255.0});
    }
}

void draw_lines(const BookPage& page) {
    for (const TextLine& line : page.lines)
        pdf_text(line.x, line.y, line.size, line.text.c_str(), line.right_aligned, line.width, line.bold);
}

// For three mazes from the default name: WENDRIL mazes — "maze" (3 mazes). The quotes come from
// seed_label.
std::string book_title(const Request& request, int mazes) {
    std::string title = "WENDRIL mazes";
    if (request.count > 0) title += " \xE2\x80\x94 " + seed_label(request.name);
    return title + " (" + std::to_string(mazes) + (mazes == 1 ? " maze)" : " mazes)");
}

// The book of SEEDS into the PDF begun; false when paging failed (the reason in the store).
bool write_pages(const Request& request, const std::vector<std::string>& seeds, const BookOptions& options) {
    // Grows by one entry before each puzzle page is laid out, and is complete when the answer
    // pages need it. Labels, route lengths and hashes are all that is kept of a maze.
    std::vector<BookMaze> mazes;
    std::vector<std::uint64_t> identities;
    const int count = static_cast<int>(seeds.size());
    for (int i = 0; i < count; ++i) {
        if (!make_maze(seeds[i], options.pictures)) return false;
        mazes.push_back({seed_label(seed_text), path_cells});
        // Seeds given by hand that make one maze are named, and both kept.
        const std::uint64_t identity = maze_identity();
        // Seeds from --count are already known to differ, so they are not compared. The search
        // stops at the first match: if seeds 0, 1 and 2 give one maze, 1 and 2 are each named
        // once, with 0.
        for (int j = 0; j < i && request.count == 0; ++j)
            if (identities[static_cast<std::size_t>(j)] == identity) {
                say(mazes[static_cast<std::size_t>(j)].seed_label + " and " + mazes.back().seed_label + " give one maze");
                break;
            }
        identities.push_back(identity);
        const BookPage page = book_page(i, mazes, options);
        draw_lines(page);
        draw_plan(page.plans[0].box, false, mazes.back().seed_label);
        // The image has to be handed over before the next make_maze clears the framebuffer.
        if (page.has_picture) {
            const Box& p = page.picture;
            pdf_image(graphics_framebuffer(), SCREEN_WIDTH, SCREEN_HEIGHT, p.x, p.y, p.width, p.height);
        }
        pdf_end_page();
    }
    // Page indexes go on from the puzzles: with 10 seeds, 0 to 9 are puzzles and the answers start
    // at 10.
    for (int index = count; index < book_page_count(count, options); ++index) {
        const BookPage page = book_page(index, mazes, options);
        draw_lines(page);
        for (const PlanPlace& place : page.plans) {
            // The cell grid holds one maze at a time, so each maze is made again from its seed for
            // its answer, without the relief, which a plan does not use.
            make_maze(seeds[static_cast<std::size_t>(place.maze)], false);
            draw_plan(place.box, true, mazes[static_cast<std::size_t>(place.maze)].seed_label);
        }
        pdf_end_page();
    }
    return true;
}

std::string describe_file_error(const std::string& path, const ReplaceResult& result) {
    return "cannot write the book \"" + path + "\": " + std::strerror(result.error) +
           (result.error == ENOSPC ? " (the disk is full); the old file is left as it was" : "");
}
}  // namespace

void end_book_out_of_memory() {
    // Called first because _Exit runs no destructors and no atexit handlers.
    signals_clean_up();
    // A fixed text, since building a std::string here could allocate and enter this handler again.
    static const char message[] = "wendril-book: out of memory\n";
    std::fwrite(message, 1, sizeof message - 1, stderr);
    std::_Exit(1);
}

int run_book(int argc, char** argv) {
    Request request;
    bool help = false;
    if (int status = read_command_line(argc, argv, &request, &help); status != 0) return status;
    if (help) {
        std::fputs(USAGE, stdout);
        // Output is buffered, so a failed write may show only at the flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The system's setting is not even read when --paper is given, so no warning about it can
    // appear then.
    if (!request.paper_given) {
        std::string name;
        bool unknown = false;
        request.paper = system_paper(std::getenv("PAPERSIZE"), "/etc/papersize", &name, &unknown);
        if (unknown) say("the system's paper is \"" + name + "\", which is neither a4 nor letter: the book is on A4");
    }
    if (request.seeds_file_given) {
        std::string bytes, reason;
        if (!read_whole(request.seeds_file, &bytes, &reason)) {
            say("cannot read the seeds file \"" + request.seeds_file + "\": " + reason);
            return 1;
        }
        // Seeds from the file follow those on the command line. A blank line is an empty seed and
        // counts, so the test below fails only for a file without any line when no SEED was given.
        for (std::string& seed : seed_lines(bytes)) request.seeds.push_back(std::move(seed));
        if (request.seeds.empty()) {
            say("the seeds file \"" + request.seeds_file + "\" holds no seed line");
            return 1;
        }
    }
    // The same cut seed_lines makes, so a seed means the same on the command line and in a file.
    for (std::string& seed : request.seeds)
        if (seed.size() > 255) seed.resize(255);

    // The mazes' records are kept in memory: nothing in the current directory, which need not be
    // writable, and nothing to remove however the run ends.
    files_use_calls(&SCRATCH_FILE_IN_MEMORY);
    console_hide_spinner();
    // The dimensions have to be set before the arrays, whose shapes come from them.
    set_up_run_values();
    if (!allocate_run_work_arrays()) end_book_out_of_memory();

    int status = 0;
    std::vector<std::string> seeds = request.seeds;
    if (request.count > 0) {
        seeds.clear();
        // A search that falls short skips the PDF part below, so the output file is not opened.
        if (!choose_seeds(request, &seeds)) {
            say("only " + std::to_string(seeds.size()) + " different mazes come from the name " + seed_label(request.name) +
                (request.route_max > 0 ? " with routes of " + std::to_string(request.route_min) + "-" +
                                             std::to_string(request.route_max) + " cells"
                                       : std::string()) +
                "; ask for fewer, or another name or route");
            status = 1;
        }
    }
    // Built after set_up_run_values, since the plan's aspect comes from the dimensions.
    // PIXEL_ASPECT corrects the picture's height for pixels that are not square.
    const BookOptions options = {request.paper, request.answers, request.pictures,
                                 maze_plan_aspect(dimensions.last_cell_row, dimensions.last_cell_column),
                                 SCREEN_WIDTH / (SCREEN_HEIGHT * PIXEL_ASPECT)};
    if (status == 0) {
        const PaperSize size = paper_size(request.paper);
        const std::string creator = "wendril-book " WENDRIL_VERSION;
        bool kept = pdf_begin(request.output.c_str(), size.width, size.height,
                              book_title(request, static_cast<int>(seeds.size())).c_str(), creator.c_str());
        // Status is set here, so that an error from pdf_end does not add a second message to this
        // one.
        if (kept && !write_pages(request, seeds, options)) {
            say(std::string("the mazes' records failed: ") + store_failure_reason());
            kept = false;
            status = 1;
        }
        // Reached after a failed pdf_begin too, with kept false; its result carries the error that
        // is reported.
        const ReplaceResult result = pdf_end(kept);
        if (result.error != 0 && status == 0) {
            say(describe_file_error(request.output, result));
            status = 1;
        }
    }
    // The seeds are printed once the book is written, so a list on stdout goes with a finished
    // book.
    if (status == 0 && request.count > 0) {
        for (const std::string& seed : seeds) std::printf("%s\n", seed.c_str());
        if (std::fflush(stdout) != 0) status = 1;
    }
    close_scratch_file();
    free_run_work_arrays();
    return status;
}
