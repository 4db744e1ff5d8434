// Maze generation: seed, digit random generator, direction orders, carving, solution, raster.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Generator state of the run.
extern std::int16_t seed_counter[8];   // g[0..7], g[0] least significant
extern char seed_text[256];
extern std::int16_t order_drow[6][720];
extern std::int16_t order_dcol[6][720];
extern std::int32_t maze_attempts;     // attempts made by the last generate_maze
extern std::int16_t path_cells, path_contacts;  // of the accepted attempt

// The fixed bijection of two-digit values: tens and units digits of m(n) = (41n + 17) mod 100.
extern const std::array<std::int16_t, 100> digit_pair_tens;
extern const std::array<std::int16_t, 100> digit_pair_units;

void generate_maze(std::int16_t digits[8], char** cells, char** raster,
                   std::int16_t last_cell_column, std::int16_t last_cell_row, std::uint8_t* stack,
                   std::int16_t last_raster_column, std::int16_t last_raster_row,
                   std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows);

// The maze of a seed line given whole (a book's), as generate_maze makes it after the prompt; the
// line is kept in seed_text as read_seed keeps it (at most 255 bytes).
void generate_maze_of_seed(const char* seed, std::int16_t digits[8], char** cells, char** raster,
                           std::int16_t last_cell_column, std::int16_t last_cell_row, std::uint8_t* stack,
                           std::int16_t last_raster_column, std::int16_t last_raster_row,
                           std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows);

// Seed step: prompt, line, cursor saved and hidden, then as take_seed.
void read_seed(std::int16_t digits[8]);
// The seed line SEED kept, the spinner reset, digits, scramble.
void take_seed(const char* seed, std::int16_t digits[8]);
// Digits of a seed line, right-aligned: the first eight characters before the zero byte.
void seed_text_to_digits(const char* text, std::int16_t digits[8]);
void scramble_digits(std::int16_t g[8]);
void advance_counter(std::int16_t g[8]);
void start_attempt_state(std::int16_t x[8], const std::int16_t g[8]);
std::int16_t next_random(std::int16_t x[8]);

// Half steps of the six directions in the base order.
constexpr std::array<std::int16_t, 6> BASE_DROW = {-1, 1, -2, 2, -1, 1};
constexpr std::array<std::int16_t, 6> BASE_DCOL = {-2, -2, 0, 0, 2, 2};
void build_direction_orders();

// Path stack entries: 3 packed bytes, an 8-bit position then a 16-bit order, little-endian.
constexpr int PATH_STEP_BYTES = 3;
inline void write_path_step(std::uint8_t* stack, int index, std::int8_t position, std::int16_t order) {
    std::uint8_t* e = stack + index * PATH_STEP_BYTES;
    e[0] = static_cast<std::uint8_t>(position);
    e[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(order));
    e[2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(order) >> 8);
}
// The solution search keeps only the position; the order bytes are left as they are.
inline void write_path_position(std::uint8_t* stack, int index, std::int8_t position) {
    stack[index * PATH_STEP_BYTES] = static_cast<std::uint8_t>(position);
}
inline std::int8_t path_step_position(const std::uint8_t* stack, int index) {
    return static_cast<std::int8_t>(stack[index * PATH_STEP_BYTES]);
}
inline std::int16_t path_step_order(const std::uint8_t* stack, int index) {
    const std::uint8_t* e = stack + index * PATH_STEP_BYTES;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(e[1] | (e[2] << 8)));
}

// cells.cpp, below carving and the outcome model alike: the set-up grid, the start cell, the
// acceptance test.
void set_up_cell_grid(char** cells, std::int16_t last_cell_column, std::int16_t last_cell_row);
// Start cell centre from two generator values; choose_start_cell draws the next two.
void start_cell_from_values(std::int16_t v, std::int16_t w, std::int16_t hex_columns,
                            std::int16_t hex_rows, std::int16_t* row, std::int16_t* column);
bool maze_accepted(std::int16_t cells_on_path, std::int16_t contacts, std::int16_t cell_count);

// carve.cpp. The next generator value below 720 (the others are drawn past).
std::int16_t draw_order(std::int16_t x[8]);
void choose_start_cell(std::int16_t x[8], std::int16_t hex_columns, std::int16_t hex_rows,
                       std::int16_t* row, std::int16_t* column);
// The start cell is already open; the stack starts empty.
void carve_maze(char** cells, std::uint8_t* stack, std::int16_t row, std::int16_t column,
                std::int16_t x[8], std::int16_t last_cell_column, std::int16_t last_cell_row);
// One attempt: spinner, state, set-up, carving, entrance and exit, solution, counter.
// True when the attempt passes the acceptance test.
bool run_maze_attempt(std::int16_t digits[8], char** cells, std::uint8_t* stack,
                      std::int16_t last_cell_column, std::int16_t last_cell_row,
                      std::int16_t cell_count, std::int16_t hex_columns, std::int16_t hex_rows);
// outcome.cpp. Rejected attempts leave nothing behind but the counter's and the spinner's advance, so their
// outcome is decided on tables of the cells instead of the grid: the same draws, the same tree of
// cells, route and counts. False when the dimensions do not fit the tables.
bool set_up_outcome_model(std::int16_t last_cell_column, std::int16_t last_cell_row,
                          std::int16_t hex_columns, std::int16_t hex_rows);
// The base direction that order p tries at position q, as the outcome model has it.
std::uint8_t order_direction(std::int16_t order, std::int16_t position);
// Whether the attempt that the counter g stands for passes; its route length, and its contacts
// when the length passes.
bool attempt_passes(const std::int16_t g[8], std::int16_t cell_count, std::int16_t* cells_on_path,
                    std::int16_t* contacts);
void solve_maze(std::uint8_t* stack, char** cells, std::int16_t* cells_on_path,
                std::int16_t* contacts, std::int16_t last_cell_column, std::int16_t last_cell_row);
// Column before row, as everywhere in this folder.
void build_wall_raster(char** cells, char** raster, std::int16_t last_cell_column,
                       std::int16_t last_cell_row, std::int16_t last_raster_column,
                       std::int16_t last_raster_row);
void stamp_line(char** raster, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void stamp_block(char** raster, std::int16_t x, std::int16_t y);

// The plan: the maze seen from above, drawn from the cell grid alone. Grid point (row r, column c)
// is at (c * sqrt(3) / 2, r) in its units, each cell a flat-topped hexagon whose side is drawn
// where the grid holds "W" at the side's midpoint; with SOLUTION, one line through the "S" points
// from the entrance to the exit. The SVG and the book draw the same geometry.
struct PlanPoint {
    double x, y;
};
struct PlanLine {
    PlanPoint a, b;
};
// A line of words: its baseline starts (or, right-aligned, ends) at AT, in letters SIZE units
// high; WIDTH is as wide as it may run.
struct PlanWords {
    PlanPoint at;
    bool right_aligned;
    double size, width;
};
struct MazePlan {
    PlanPoint origin;  // the paper's top left corner, and its size
    double width, height;
    std::vector<PlanLine> walls;
    // Below the entrance and below the exit, each an arrow pointing down (three corners).
    std::array<PlanPoint, 3> entrance_arrow, exit_arrow;
    // Which maze it is, then the ends by name, then the solution's label.
    PlanWords caption, start, finish, solution_label;
    std::vector<PlanPoint> route;  // empty without SOLUTION
    int cells;                     // the maze's cells
    int route_cells;               // on the solution, 0 when the grid has no route to the exit
};
// The plan's paper: its width over its height.
double maze_plan_aspect(std::int16_t last_cell_row, std::int16_t last_cell_column);
MazePlan maze_plan(char** cells, std::int16_t last_cell_row, std::int16_t last_cell_column, bool solution);
constexpr const char* PLAN_START_WORD = "Start";
constexpr const char* PLAN_FINISH_WORD = "Finish";
constexpr const char* PLAN_SOLUTION_WORD = "Solution";

// The plan as a standalone SVG; SEED goes into its title and its caption.
// A headless run without a plan never draws one: cold keeps it small and out of the hot code.
[[gnu::cold]] std::string maze_plan_svg(char** cells, std::int16_t last_cell_row,
                                        std::int16_t last_cell_column, const char* seed, bool solution);
