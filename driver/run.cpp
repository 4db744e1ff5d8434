#include <cmath>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/console/console.h"
#include "platform/console/cursor.h"
#include "platform/graphics/graphics.h"
#include "platform/signals/signals.h"
#include "store/store.h"

namespace {
const char* const FATAL_PREFIX = "\n     Fatal error:  ";

void print_usage() {
    console_write("\nWENDRIL displays a maze in 3D on a CGA display.\n");
    console_write("\nUsage:  WENDRIL [INVERT] ");
    console_write("where INVERT reverses black and white.\n");
    console_write("\n\"WENDRIL\" works with most CRTs.\n");
    console_write("\"WENDRIL INVERT\" works with most laptops.\n");
}

void print_title() {
    console_write("                                 Maze Generator\n\n\n\n");
    console_write("     After the maze is displayed, press \"S\" to see the solution or ");
    console_write("another\n");
    console_write("key to exit.  If the solution is displayed, press any key to exit.\n");
}

void fatal(const char* reason) {
    run_state.exit_status = 1;
    console_write(FATAL_PREFIX);
    console_write(reason);
    console_write("\n");
}

// Paging failures cannot be reported by record_at; they are reported after the phase.
bool paging_failed() {
    if (!store_failed()) return false;
    fatal(store_failure_reason());
    return true;
}

int read_key() {
    console_discard_input();
    int key = graphics_wait_key();
    console_discard_input();
    return key;
}

// The scratch file filled and the relief phases run; false after a fatal message.
bool build_relief() {
    if (!run_phase(Phase::fill)) {
        fatal(store_failure_reason());
        return false;
    }
    for (Phase phase : RELIEF_PHASES) {
        run_phase(phase);
        if (paging_failed()) return false;
    }
    return true;
}

// The plan that goes with the picture about to be shown.
void offer_plan(bool solution) {
    if (!graphics_plan_wanted()) return;
    const std::string svg = maze_plan_svg(run_state.cell_grid, dimensions.last_cell_row,
                                          dimensions.last_cell_column, seed_text, solution);
    graphics_set_plan(svg.data(), svg.size());
}

// The picture in the graphics mode, and the solution over it after "S".
void show_maze() {
    if (!graphics_set_mode()) {
        graphics_restore_mode();
        console_write("? VGA not present\n");
        return;
    }
    if (run_state.invert_mode == 1) {
        graphics_set_colour(1);
        graphics_fill_rect(0, 0, 639, 199);
    }
    run_phase(Phase::picture);
    bool failed = store_failed();
    if (!failed) {
        offer_plan(false);
        int key = read_key();
        if (key == 's' || key == 'S') {
            run_phase(Phase::solution);
            failed = store_failed();
            if (!failed) {
                offer_plan(true);
                read_key();
            }
        }
    }
    graphics_restore_mode();
    if (graphics_screen_file_failed()) run_state.exit_status = 1;
    if (failed) paging_failed();
}
}  // namespace

Dimensions derive_dimensions() {
    Dimensions d{};
    d.hex_rows = static_cast<std::int16_t>(8.0 * (2.0 / std::sqrt(3.0)));
    d.hex_columns = 13;
    d.cell_count = static_cast<std::int16_t>(d.hex_columns * d.hex_rows - d.hex_columns / 2);
    d.cell_rows = static_cast<std::int16_t>(4 * d.hex_rows + 1);
    d.last_cell_row = static_cast<std::int16_t>(4 * d.hex_rows);
    d.cell_columns = 55;
    d.last_cell_column = 54;
    d.raster_rows = static_cast<std::int16_t>(4 * d.cell_rows);
    d.last_raster_row = static_cast<std::int16_t>(d.raster_rows - 1);
    d.raster_columns = 220;
    d.last_raster_column = 219;
    d.grid_rows = static_cast<std::int16_t>(d.raster_rows + 2);
    d.grid_columns = static_cast<std::int16_t>(d.raster_columns + 2);
    d.record_count = std::int32_t{d.grid_rows} * std::int32_t{d.grid_columns};
    return d;
}

void set_up_run_values() {
    run_state.pixel_aspect = PIXEL_ASPECT;
    dimensions = derive_dimensions();
}

void end_run_out_of_memory() {
    signals_clean_up();
    fatal("out of memory.");
    std::_Exit(1);
}

int run_wendril(int argc, char** argv) {
    bool valid = true;
    run_state.exit_status = 0;
    run_state.invert_mode = 0;
    int arguments = argc - 1;
    if (arguments == 1) {
        if (strcasecmp(argv[1], "INVERT") == 0) run_state.invert_mode = 1;
        else valid = false;
    } else if (arguments > 1) {
        valid = false;
    }
    if (!valid) {
        print_usage();
        return run_state.exit_status;
    }

    console_clear_screen();
    print_title();
    set_up_run_values();
    if (!allocate_run_work_arrays()) {
        fatal("out of memory.");
        return run_state.exit_status;
    }
    // The lock is taken before the seed is asked for: a second run in this directory is told
    // at once, before anyone types for it.
    if (!open_scratch_file()) {
        fatal(store_failure_reason());
    } else {
        run_phase(Phase::maze);
        if (build_relief()) show_maze();
    }
    set_cursor_shape(saved_cursor.start_line, saved_cursor.end_line);
    close_scratch_file();
    free_run_work_arrays();
    return run_state.exit_status;
}
