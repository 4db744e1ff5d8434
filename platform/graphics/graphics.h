// Graphics service: the framebuffer the program draws on and the display that shows it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/picture/framebuffer.h"

// Reads WENDRIL_DISPLAY, WENDRIL_SCREEN and WENDRIL_PLAN. A bad value is reported on standard
// error in one line; the result is then false. In the two file names "%d" is the number of the
// wait (1, 2), "%%" a percent sign.
bool graphics_configure();
// Whether the run saves a plan; the driver draws it only then.
bool graphics_plan_wanted();
// The plan for the waits to come, saved at each as the screen file is (the bytes are copied).
void graphics_set_plan(const char* bytes, std::size_t count);
bool graphics_set_mode();      // false when the chosen display cannot be opened
void graphics_restore_mode();  // closes the display; reports a screen or plan file that failed
bool graphics_screen_file_failed();  // either of them

// Drawing goes to the framebuffer only; the display shows it at the next key wait.
inline void graphics_clear() { framebuffer_clear(); }
inline void graphics_set_colour(int colour) { framebuffer_set_colour(colour); }
inline void graphics_set_pixel(std::int16_t x, std::int16_t y) { framebuffer_set_pixel(x, y); }
inline void graphics_fill_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    framebuffer_fill_rect(x0, y0, x1, y1);
}
inline const std::uint8_t* graphics_framebuffer() { return framebuffer_pixels(); }

// Shows the screen on the display (and saves the screen file) when the graphics mode is set,
// then waits for one key without echo: from the window when it is open, else from the console.
// End of input, or a closed window, gives 0.
int graphics_wait_key();
