#include <cmath>
#include <strings.h>

#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/console.h"
#include "platform/cursor.h"
#include "platform/graphics.h"
#include "relief/relief.h"
#include "render/render.h"
#include "store/store.h"

std::int16_t exit_status = 0;
std::int16_t invert_mode = 0;
std::int16_t seed_digits[8];
char** cell_grid = nullptr;
char** wall_raster = nullptr;
std::uint8_t* path_stack = nullptr;
double light_direction[3];
double depth_max, horizontal_min, horizontal_max, vertical_min, vertical_max;
std::int32_t shade_min, shade_max;
double pixel_aspect;

std::int16_t hex_rows, hex_columns, cell_count;
std::int16_t cell_rows, last_cell_row, cell_columns, last_cell_column;
std::int16_t raster_rows, last_raster_row, raster_columns, last_raster_column;
std::int16_t grid_rows, grid_columns;
std::int32_t record_count;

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
    exit_status = 1;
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
    int key = console_read_key();
    console_discard_input();
    return key;
}

// Steps 5 to 15 of the run: everything between the maze and the clean-up.
void show_maze() {
    FillResult filled = fill_scratch_file(record_count);
    if (filled != FillResult::success) {
        fatal(filled == FillResult::no_disk_space ? "not enough disk space." : store_failure_reason());
        return;
    }
    spinner_count = 0;
    light_direction[0] = 1.5;
    light_direction[1] = -1.0;
    light_direction[2] = 2.6;
    set_up_view(-1.0, 148.0, -1.0, 220.0, grid_rows, grid_columns, 0.0, 30.0, &depth_max,
                &horizontal_min, &horizontal_max, &vertical_min, &vertical_max, light_direction);
    spinner_flush();
    if (paging_failed()) return;
    shade_surface(grid_rows, grid_columns, light_direction, record_count, &shade_min, &shade_max);
    spinner_flush();
    if (paging_failed()) return;
    project_relief(grid_rows, grid_columns, depth_max, horizontal_min, horizontal_max, vertical_min,
                   vertical_max);
    spinner_flush();
    if (paging_failed()) return;
    sort_draw_list(record_count);
    spinner_flush();
    if (paging_failed()) return;

    if (!graphics_set_mode()) {
        graphics_restore_mode();
        console_write("? VGA not present\n");
        return;
    }
    if (invert_mode == 1) {
        graphics_set_colour(1);
        graphics_fill_rect(0, 0, 639, 199);
    }
    render_relief(grid_rows, grid_columns, record_count, horizontal_min, horizontal_max,
                  vertical_min, vertical_max, 0, pixel_aspect, shade_min, shade_max);
    bool failed = store_failed();
    if (!failed) {
        int key = read_key();
        if (key == 's' || key == 'S') {
            render_relief(grid_rows, grid_columns, record_count, horizontal_min, horizontal_max,
                          vertical_min, vertical_max, 1, pixel_aspect, shade_min, shade_max);
            failed = store_failed();
            if (!failed) read_key();
        }
    }
    graphics_restore_mode();
    if (graphics_screen_file_failed()) exit_status = 1;
    if (failed) paging_failed();
}
}  // namespace

void derive_dimensions() {
    hex_rows = static_cast<std::int16_t>(8.0 * (2.0 / std::sqrt(3.0)));
    hex_columns = 13;
    cell_count = static_cast<std::int16_t>(hex_columns * hex_rows - hex_columns / 2);
    cell_rows = static_cast<std::int16_t>(4 * hex_rows + 1);
    last_cell_row = static_cast<std::int16_t>(4 * hex_rows);
    cell_columns = 55;
    last_cell_column = 54;
    raster_rows = static_cast<std::int16_t>(4 * cell_rows);
    last_raster_row = static_cast<std::int16_t>(raster_rows - 1);
    raster_columns = 220;
    last_raster_column = 219;
    grid_rows = static_cast<std::int16_t>(raster_rows + 2);
    grid_columns = static_cast<std::int16_t>(raster_columns + 2);
    record_count = std::int32_t{grid_rows} * std::int32_t{grid_columns};
}

int run_wendril(int argc, char** argv) {
    bool valid = true;
    exit_status = 0;
    invert_mode = 0;
    int arguments = argc - 1;
    if (arguments == 1) {
        if (strcasecmp(argv[1], "INVERT") == 0) invert_mode = 1;
        else valid = false;
    } else if (arguments > 1) {
        valid = false;
    }
    if (!valid) {
        print_usage();
        return exit_status;
    }

    console_clear_screen();
    print_title();
    pixel_aspect = 2.4;
    derive_dimensions();
    if (allocate_work_arrays(&cell_grid, cell_columns, cell_rows, &wall_raster, raster_columns,
                             raster_rows, &path_stack, cell_count, &page_buffers, PAGE_BUFFERS,
                             PAGE_RECORDS) == 0) {
        fatal("out of memory.");
        return exit_status;
    }
    generate_maze(seed_digits, cell_grid, wall_raster, last_cell_column, last_cell_row, path_stack,
                  last_raster_column, last_raster_row, cell_count, hex_columns, hex_rows);
    spinner_flush();
    show_maze();
    set_cursor_shape(saved_cursor.start_line, saved_cursor.end_line);
    close_scratch_file();
    free_work_arrays(&cell_grid, cell_rows, &wall_raster, raster_rows, &path_stack, cell_count,
                     &page_buffers, PAGE_BUFFERS);
    return exit_status;
}
