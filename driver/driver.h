// Program driver: the run, the program-wide values, the work arrays, cursor and spinner.
#pragma once
#include <cstdint>

// Runs WENDRIL with the command line; the result is the exit status.
int run_wendril(int argc, char** argv);

// Program-wide values owned by the driver.
extern std::int16_t exit_status;
extern std::int16_t invert_mode;
extern std::int16_t seed_digits[8];
extern char** cell_grid;
extern char** wall_raster;
extern std::uint8_t* path_stack;
extern double light_direction[3];
extern double depth_max, horizontal_min, horizontal_max, vertical_min, vertical_max;
extern std::int32_t shade_min, shade_max;
extern double pixel_aspect;

// Dimensions, derived at the start of every run by derive_dimensions.
extern std::int16_t hex_rows, hex_columns, cell_count;
extern std::int16_t cell_rows, last_cell_row, cell_columns, last_cell_column;
extern std::int16_t raster_rows, last_raster_row, raster_columns, last_raster_column;
extern std::int16_t grid_rows, grid_columns;
extern std::int32_t record_count;
void derive_dimensions();

// Work arrays: all blocks or none.
std::int16_t allocate_work_arrays(char*** cells, std::int16_t cell_columns_, std::int16_t cell_rows_,
                                  char*** raster, std::int16_t raster_columns_,
                                  std::int16_t raster_rows_, std::uint8_t** stack,
                                  std::int16_t path_entries, std::uint8_t*** buffers,
                                  std::int16_t page_count, std::int16_t records_per_page);
void free_work_arrays(char*** cells, std::int16_t cell_rows_, char*** raster,
                      std::int16_t raster_rows_, std::uint8_t** stack, std::int16_t path_entries,
                      std::uint8_t*** buffers, std::int16_t page_count);

// Saved cursor and spinner.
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
