#include "platform/console/console.h"
#include "program/program.h"

SavedCursor saved_cursor;
std::int16_t spinner_count = 0;
std::uint64_t spinner_advances = 0;

void advance_spinner() {
    ++spinner_advances;
    ++spinner_count;
    if (spinner_count > 3) spinner_count = 0;
    // The console moves the cursor to the saved place and writes the character there, as
    // often as the terminal can show it; off a terminal the count advances alone.
    console_show_spinner(saved_cursor.row, saved_cursor.column, SPINNER_CHARACTERS[spinner_count]);
}

void spinner_flush() { console_flush_spinner(); }
