// Text cursor service, modelled on the PC BIOS: position in rows and columns from 0,
// shape as start and end scan lines.
#pragma once
#include <cstdint>

void read_cursor(std::uint8_t* row, std::uint8_t* column, std::uint8_t* start_line,
                 std::uint8_t* end_line);
void set_cursor_position(std::uint8_t row, std::uint8_t column);
// Start and end line 32 hide the cursor; any other shape shows it.
void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line);
// Whether the shape set last hides the cursor: a display that leaves shows it as it was.
bool cursor_is_hidden();
