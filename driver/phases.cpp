// The run's phases with the run's own arguments: the driver, the benchmarks and the tests run
// the same calls.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "maze/maze.h"
#include "relief/relief.h"
#include "render/render.h"
#include "store/store.h"

namespace {
void render(std::int16_t show_solution) {
    const Dimensions& d = dimensions;
    RunState& s = run_state;
    render_relief(d.grid_rows, d.grid_columns, d.record_count, s.horizontal_min, s.horizontal_max,
                  s.vertical_min, s.vertical_max, show_solution, s.pixel_aspect, s.shade_min,
                  s.shade_max);
}

bool run_one_phase(Phase phase) {
    const Dimensions& d = dimensions;
    RunState& s = run_state;
    switch (phase) {
        case Phase::maze:
            generate_maze(s.seed_digits, s.cell_grid, s.wall_raster, d.last_cell_column,
                          d.last_cell_row, s.path_stack, d.last_raster_column, d.last_raster_row,
                          d.cell_count, d.hex_columns, d.hex_rows);
            spinner_flush();
            return true;
        case Phase::fill:
            if (fill_scratch_file(d.record_count) != FillResult::success) return false;
            // The relief phases' spinner starts again with its first character.
            spinner_count = 0;
            return true;
        case Phase::view_set_up:
            for (int k = 0; k < 3; ++k) s.light_direction[k] = LIGHT_DIRECTION[k];
            set_up_view(VIEW_BOX.row_first, VIEW_BOX.row_last, VIEW_BOX.column_first,
                        VIEW_BOX.column_last, d.grid_rows, d.grid_columns, VIEW_AZIMUTH,
                        VIEW_ELEVATION, &s.depth_max, &s.horizontal_min, &s.horizontal_max,
                        &s.vertical_min, &s.vertical_max, s.light_direction);
            break;
        case Phase::shading:
            shade_surface(d.grid_rows, d.grid_columns, s.light_direction, d.record_count,
                          &s.shade_min, &s.shade_max);
            break;
        case Phase::projection:
            project_relief(d.grid_rows, d.grid_columns, s.depth_max, s.horizontal_min,
                           s.horizontal_max, s.vertical_min, s.vertical_max);
            break;
        case Phase::depth_sort:
            sort_draw_list(d.record_count);
            break;
        case Phase::picture:
            render(0);
            return true;
        case Phase::solution:
            render(1);
            return true;
    }
    spinner_flush();
    return true;
}
}  // namespace

bool run_phase(Phase phase) {
    const bool done = run_one_phase(phase);
#ifdef WENDRIL_CHECK_STORE
    // The sanitizer build's check of the store after every phase that has it open: a broken
    // invariant ends the run at once, where it broke, not as a wrong picture later.
    if (done && phase != Phase::maze && !store_invariants_hold()) {
        std::fprintf(stderr, "wendril: the store's invariants do not hold after phase %d\n",
                     static_cast<int>(phase));
        std::abort();
    }
#endif
    return done;
}

bool allocate_run_work_arrays() {
    const Dimensions& d = dimensions;
    return allocate_work_arrays(&run_state.cell_grid, d.cell_columns, d.cell_rows,
                                &run_state.wall_raster, d.raster_columns, d.raster_rows,
                                &run_state.path_stack, d.cell_count, &store_state.page_buffers, PAGE_BUFFERS,
                                PAGE_RECORDS) != 0;
}

void free_run_work_arrays() {
    const Dimensions& d = dimensions;
    free_work_arrays(&run_state.cell_grid, d.cell_rows, &run_state.wall_raster, d.raster_rows,
                     &run_state.path_stack, d.cell_count, &store_state.page_buffers, PAGE_BUFFERS);
}
