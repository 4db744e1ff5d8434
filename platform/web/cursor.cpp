// The text cursor of the page's panel.
#include "platform/console/cursor.h"

#include "platform/web/page.h"

namespace {
// The shape a text-mode cursor reports; (32, 32) hides it.
constexpr std::uint8_t DEFAULT_START_LINE = 6;
constexpr std::uint8_t DEFAULT_END_LINE = 7;
constexpr std::uint8_t HIDDEN_LINE = 32;
}  // namespace

// Row and column come from the page, each cut to a byte; the shape is 6 and 7 even while the
// cursor is hidden, so passing it back to set_cursor_shape shows the cursor.
void read_cursor(std::uint8_t* row, std::uint8_t* column, std::uint8_t* start_line,
                 std::uint8_t* end_line) {
    *row = static_cast<std::uint8_t>(page_cursor_row());
    *column = static_cast<std::uint8_t>(page_cursor_column());
    *start_line = DEFAULT_START_LINE;
    *end_line = DEFAULT_END_LINE;
}

void set_cursor_position(std::uint8_t row, std::uint8_t column) { page_move_cursor(row, column); }

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
    // Both values must be 32 to hide: (32, 7) still shows the cursor.
    page_show_cursor(start_line == HIDDEN_LINE && end_line == HIDDEN_LINE ? 0 : 1);
}
