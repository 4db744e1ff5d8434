// Program driver: the run, its phases with their fixed arguments, the dimensions, the work arrays.
#pragma once
#include <array>
#include <cstdint>

#include "platform/picture/picture.h"
#include "program/program.h"

// Runs WENDRIL with the command line; the result is the exit status.
int run_wendril(int argc, char** argv);
// Memory ran out in the middle of anything (operator new's handler): the terminal back, the
// files removed, the out-of-memory message and status 1, with nothing thrown through code
// that cannot take it.
[[noreturn]] void end_run_out_of_memory();

Dimensions derive_dimensions();
// The values every run starts from: the pixel shape and the dimensions.
void set_up_run_values();

// The fixed arguments of the phases: the raster rows and columns the relief grid spans, the
// view's azimuth and elevation in degrees, and the light before the view set-up normalises it
// (the screen pixel's shape, PIXEL_ASPECT, is the picture's: platform/picture/picture.h).
struct ViewBox {
    double row_first, row_last, column_first, column_last;
};
constexpr ViewBox VIEW_BOX = {-1.0, 148.0, -1.0, 220.0};
constexpr double VIEW_AZIMUTH = 0.0;
constexpr double VIEW_ELEVATION = 30.0;
constexpr std::array<double, 3> LIGHT_DIRECTION = {1.5, -1.0, 2.6};

// The phases of a run, in their order; the solution pass runs only after "S".
enum class Phase { maze, fill, view_set_up, shading, projection, depth_sort, picture, solution };
constexpr std::array<Phase, 4> RELIEF_PHASES = {Phase::view_set_up, Phase::shading,
                                                Phase::projection, Phase::depth_sort};
// Runs one phase on the run's state and dimensions. Only the fill can fail; false then, with
// the reason in store_failure_reason.
bool run_phase(Phase phase);

// Work arrays: all blocks or none.
std::int16_t allocate_work_arrays(char*** cells, std::int16_t cell_columns, std::int16_t cell_rows,
                                  char*** raster, std::int16_t raster_columns,
                                  std::int16_t raster_rows, std::uint8_t** stack,
                                  std::int16_t path_entries, std::uint8_t*** buffers,
                                  std::int16_t page_count, std::int16_t records_per_page);
void free_work_arrays(char*** cells, std::int16_t cell_rows, char*** raster,
                      std::int16_t raster_rows, std::uint8_t** stack, std::int16_t path_entries,
                      std::uint8_t*** buffers, std::int16_t page_count);
// The run's work arrays, of the shapes of the dimensions, in the run's state and the store.
bool allocate_run_work_arrays();
void free_run_work_arrays();
