// The screen file and the plan: their names from WENDRIL_SCREEN and WENDRIL_PLAN, checked
// before the run begins, and both saved at every key wait while the graphics mode is set.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the two settings. A bad name, or a folder that is missing or cannot take a new file,
// is reported on standard error in one line; the result is then false.
bool saved_files_configure();
bool saved_files_screen_wanted();
bool saved_files_plan_wanted();
void saved_files_set_plan(const char* bytes, std::size_t count);  // copied
// The files of wait number WAIT (1, 2: "%d" in the names). A failure is kept, not reported yet.
void saved_files_save(int wait, const std::uint8_t* framebuffer);
bool saved_files_failed();
void saved_files_report_failures();  // on standard error, after the display has closed
