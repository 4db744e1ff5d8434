#include "driver/driver.h"
#include "platform/console.h"
#include "platform/cursor.h"

SavedCursor saved_cursor;
std::int16_t spinner_count = 0;
std::uint64_t spinner_advances = 0;

void advance_spinner() {
    ++spinner_advances;
    set_cursor_position(saved_cursor.row, saved_cursor.column);
    ++spinner_count;
    if (spinner_count > 3) spinner_count = 0;
    // Off a terminal the spinner is not drawn; its count still advances.
    if (console_output_is_terminal()) console_put_char(SPINNER_CHARACTERS[spinner_count]);
}
