/*
 * Obtains and releases the cell grid, the raster, the path stack and the page buffers as one unit.
 * The two-dimensional arrays are tables of row addresses with separately obtained rows, built by a
 * shared helper that undoes its own partial work. The allocator takes the arrays in a fixed order
 * and, when one fails, gives back those before it, so a caller ends up with the whole set or none
 * of it.
 */
#include "driver/driver.h"
#include "maze/maze.h"
#include "platform/system/memory.h"
#include "store/store.h"

namespace {

// Releases rows count-1 down to 0 of a run that stopped part-way, then its table.
template <typename T>
void release_partial(T** table, int count) {
    // The rows go before the table, since the table holds their addresses. With a count of 0 just
    // the table is released.
    for (int k = count - 1; k >= 0; --k) memory_release(table[k]);
    memory_release(table);
}

// Releases a completed array: rows 0 first, the table last.
template <typename T>
void release_whole(T** table, int count) {
    for (int k = 0; k < count; ++k) memory_release(table[k]);
    memory_release(table);
}

// Obtains a table of COUNT row addresses and the rows; on failure releases what it took.
template <typename T>
bool obtain_rows(T*** out, int count, std::size_t row_bytes) {
    auto** table = static_cast<T**>(memory_obtain(sizeof(T*) * static_cast<std::size_t>(count)));
    if (table == nullptr) return false;
    for (int k = 0; k < count; ++k) {
        table[k] = static_cast<T*>(memory_obtain(row_bytes));
        if (table[k] == nullptr) {
            // k is the number of rows already obtained: if row 3 fails, rows 2, 1 and 0 are
            // released. The caller's pointer is not written on this path.
            release_partial(table, k);
            return false;
        }
    }
    *out = table;
    return true;
}
}  // namespace

// Returns 1 with everything obtained, or 0 with everything given back. After a 0 the output
// pointers may still hold released addresses, so they must not be used or passed to
// free_work_arrays.
std::int16_t allocate_work_arrays(char*** cells, std::int16_t cell_columns, std::int16_t cell_rows,
                                  char*** raster, std::int16_t raster_columns,
                                  std::int16_t raster_rows, std::uint8_t** stack,
                                  std::int16_t path_entries, std::uint8_t*** buffers,
                                  std::int16_t page_count, std::int16_t records_per_page) {
    if (!obtain_rows(cells, cell_rows, static_cast<std::size_t>(cell_columns))) return 0;
    if (!obtain_rows(raster, raster_rows, static_cast<std::size_t>(raster_columns))) {
        release_whole(*cells, cell_rows);
        return 0;
    }
    *stack = static_cast<std::uint8_t*>(memory_obtain(static_cast<std::size_t>(PATH_STEP_BYTES) *
                                                      static_cast<std::size_t>(path_entries)));
    if (*stack == nullptr) {
        release_whole(*raster, raster_rows);
        release_whole(*cells, cell_rows);
        return 0;
    }
    if (!obtain_rows(buffers, page_count, static_cast<std::size_t>(RECORD_SIZE) * static_cast<std::size_t>(records_per_page))) {
        memory_release(*stack);
        release_whole(*raster, raster_rows);
        release_whole(*cells, cell_rows);
        return 0;
    }
    return 1;
}

// Call it once after a successful allocation, with the same row and page counts, as the counts
// decide how many rows are released. Arrays go in the reverse order of allocation, and the
// caller's pointers end up null.
void free_work_arrays(char*** cells, std::int16_t cell_rows, char*** raster,
                      std::int16_t raster_rows, std::uint8_t** stack, std::int16_t /*path_entries*/,
                      std::uint8_t*** buffers, std::int16_t page_count) {
    release_whole(*buffers, page_count);
    memory_release(*stack);
    release_whole(*raster, raster_rows);
    release_whole(*cells, cell_rows);
    *buffers = nullptr;
    *stack = nullptr;
    *raster = nullptr;
    *cells = nullptr;
}
