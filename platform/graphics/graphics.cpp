#include "platform/graphics/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/keys/keys.h"
#include "platform/system/memory.h"
#include "platform/system/printable.h"
#include "platform/displays/terminal_display.h"
#include "platform/tty/tty.h"
#include "platform/displays/window.h"
#include "platform/graphics/saved_files.h"

namespace {
enum class DisplayKind { automatic, window, terminal, none };

bool mode_set = false;
DisplayKind chosen_kind = DisplayKind::automatic;
DisplayKind open_kind = DisplayKind::none;
int waits = 0;  // key waits with the graphics mode set, this one included

// WENDRIL_DISPLAY, in any case, as INVERT is taken.
bool read_display_setting() {
    chosen_kind = DisplayKind::automatic;
    const char* display = std::getenv("WENDRIL_DISPLAY");
    if (display == nullptr || *display == '\0') return true;
    std::string d = display;
    for (char& c : d) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (d == "window") chosen_kind = DisplayKind::window;
    else if (d == "terminal") chosen_kind = DisplayKind::terminal;
    else if (d == "none") chosen_kind = DisplayKind::none;
    else {
        std::fprintf(stderr,
                     "wendril: WENDRIL_DISPLAY is \"%s\"; it must be window, terminal or none "
                     "(or unset to choose by itself)\n",
                     printable(display).c_str());
        return false;
    }
    return true;
}

void report_display_failure(const char* what, const std::string& reason) {
    // Out of memory is no missing display: the run ends as it does for any want of memory.
    if (memory_ran_out_in(reason)) memory_exhausted();
    std::fprintf(stderr, "wendril: cannot open the %s display: %s\n", what, printable(reason).c_str());
}
}  // namespace

bool graphics_screen_file_failed() { return saved_files_failed(); }

bool graphics_configure() {
    waits = 0;
    return read_display_setting() && saved_files_configure();
}

bool graphics_plan_wanted() { return saved_files_plan_wanted(); }

void graphics_set_plan(const char* bytes, std::size_t count) { saved_files_set_plan(bytes, count); }

namespace {
// Opens the window or the terminal display, whichever can be; why neither could, otherwise.
DisplayKind open_automatically(std::string* why) {
    std::string reason;
    std::string window_why = "no desktop is reachable (DISPLAY and WAYLAND_DISPLAY are unset)";
    if (window_desktop_reachable()) {
        if (window_open(&reason)) return DisplayKind::window;
        window_why = "no window: " + reason;
    }
    std::string terminal_why;
    if (!tty_output_is_terminal()) terminal_why = "standard output is not a terminal";
    else if (!tty_takes_escapes()) terminal_why = "TERM is unset or dumb";
    else if (terminal_display_open(&reason)) return DisplayKind::terminal;
    else terminal_why = "no terminal display: " + reason;
    *why = window_why + "; " + terminal_why;
    return DisplayKind::none;
}

// Where the picture went, for a person watching the terminal the program was started from.
void say_window_opened() {
    if (isatty(2) != 1) return;
    std::fprintf(stderr, tty_input_is_terminal()
                             ? "wendril: the picture is in the window \"WENDRIL\"; keys typed here count too\n"
                             : "wendril: the picture is in the window \"WENDRIL\"\n");
}
}  // namespace

bool graphics_set_mode() {
    // The text screen is complete, and the spinner gone, before a display opens over it or
    // beside it.
    console_erase_spinner();
    std::string reason;
    bool off_screen_ok = saved_files_screen_wanted() || saved_files_plan_wanted();
    open_kind = DisplayKind::none;
    switch (chosen_kind) {
        case DisplayKind::window:
            if (window_open(&reason)) open_kind = DisplayKind::window;
            else report_display_failure("window", reason);
            break;
        case DisplayKind::terminal:
            if (terminal_display_open(&reason)) open_kind = DisplayKind::terminal;
            else report_display_failure("terminal", reason);
            break;
        case DisplayKind::automatic:
            open_kind = open_automatically(&reason);
            if (open_kind == DisplayKind::none && memory_ran_out_in(reason)) memory_exhausted();
            if (open_kind == DisplayKind::none && !off_screen_ok)
                std::fprintf(stderr, "wendril: no display: %s\n", printable(reason).c_str());
            break;
        case DisplayKind::none:
            break;
    }
    if (open_kind == DisplayKind::window) say_window_opened();
    if (open_kind == DisplayKind::none && !off_screen_ok) return false;
    mode_set = true;
    graphics_clear();
    return true;
}

namespace {
// The window's keys, and the terminal's too when standard input is one.
int window_or_terminal_key() {
    constexpr int WINDOW_STEP_MS = 10;
    if (!tty_input_is_terminal()) return window_wait_key(-1);
    for (;;) {
        int key = window_wait_key(WINDOW_STEP_MS);
        if (key != KEYS_NONE) return key;
        key = keys_next(0);
        if (key >= 0) return key;
    }
}
}  // namespace

void graphics_restore_mode() {
    if (!mode_set) return;
    mode_set = false;
    if (open_kind == DisplayKind::window) window_close();
    if (open_kind == DisplayKind::terminal) terminal_display_close();
    open_kind = DisplayKind::none;
    saved_files_report_failures();
}

namespace {
// Shows the screen, saved first to the screen and plan files, and waits for the key; -1 at end
// of input or when the window is closed.
int show_save_and_wait() {
    if (mode_set) {
        const std::uint8_t* framebuffer = framebuffer_pixels();
        saved_files_save(++waits, framebuffer);
        if (open_kind == DisplayKind::window) {
            window_show(framebuffer);
            return window_or_terminal_key();
        }
        if (open_kind == DisplayKind::terminal) terminal_display_show(framebuffer);
    }
    for (;;) {
        int key = keys_next(-1);
        if (key != KEYS_NONE) return key;
        // Keys come back early only to let a display redraw: after a resize, or a stop.
        if (open_kind == DisplayKind::terminal) terminal_display_redraw_if_changed();
    }
}
}  // namespace

int graphics_wait_key() {
    console_flush_spinner();
    int c = show_save_and_wait();
    return c < 0 ? 0 : c;
}
