// Program-wide values: the run's state, its dimensions, the saved cursor and the spinner. The
// driver sets them; the phases read the few they cannot be handed as arguments.
#pragma once
#include <cstdint>

// The same in every run; derived by the driver at the start of a run.
struct Dimensions {
    std::int16_t hex_rows, hex_columns, cell_count;
    std::int16_t cell_rows, last_cell_row, cell_columns, last_cell_column;
    std::int16_t raster_rows, last_raster_row, raster_columns, last_raster_column;
    std::int16_t grid_rows, grid_columns;
    std::int32_t record_count;
};
extern Dimensions dimensions;

struct RunState {
    std::int16_t exit_status;
    std::int16_t invert_mode;  // read by the pixel output
    std::int16_t seed_digits[8];
    // The work arrays; the grid and the raster are read by the view set-up's height lookup.
    char** cell_grid;
    char** wall_raster;
    std::uint8_t* path_stack;
    double light_direction[3];
    double depth_max, horizontal_min, horizontal_max, vertical_min, vertical_max;
    std::int32_t shade_min, shade_max;
    double pixel_aspect;
};
extern RunState run_state;

struct SavedCursor {
    std::uint8_t row, column, start_line, end_line;
};
extern SavedCursor saved_cursor;

extern std::int16_t spinner_count;
extern std::uint64_t spinner_advances;  // every advance of the run, for tests and benchmarks
constexpr char SPINNER_CHARACTERS[4] = {'|', '/', '-', '\\'};
void advance_spinner();
// Shows the character of the current count, if a faster spinner left it undrawn; called
// at the end of each phase.
void spinner_flush();
