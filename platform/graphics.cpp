/*
 * Chooses a display from the environment, opens it, shows the framebuffer there at each key wait
 * and closes it again. Configuring fills the settings that setting the mode reads, so it has to
 * come first. Setting the mode records which display really opened, and waiting and restoring go
 * by that record rather than by the setting. A wait with the mode set first saves the screen file
 * if one is named, then shows the picture and takes a key from the window, the terminal display or
 * the console. A failed save does not stop the wait; its reason is kept and printed when the mode
 * is restored.
 */
#include "platform/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_internal.h"
#include "platform/memory.h"
#include "platform/printable.h"
#include "platform/screen_file.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace {
enum class DisplayKind { automatic, window, terminal, none };

struct DisplaySettings {
    DisplayKind kind = DisplayKind::automatic;
    std::string screen_file;  // empty: none
};

bool mode_set = false;
// What really opened, never automatic: none also covers a run that only saves the screen file.
DisplayKind open_kind = DisplayKind::none;
DisplaySettings settings;
// Empty means no save has failed. A later save that works does not clear it, and a later failure
// replaces the text.
std::string screen_failure;

bool ends_with(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    // The strict comparison wants at least one character before the suffix: "a.png" passes (5 >
    // 4), a bare ".png" does not.
    return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

void report_display_failure(const char* what, const std::string& reason) {
    // Out of memory is no missing display: the run ends as it does for any want of memory.
    if (memory_ran_out_in(reason)) memory_exhausted();
    std::fprintf(stderr, "wendril: cannot open the %s display: %s\n", what, printable(reason).c_str());
}
}  // namespace

bool graphics_screen_file_failed() { return !screen_failure.empty(); }

bool graphics_configure() {
    // Starts from the defaults, so a second call keeps nothing from the first. An empty variable
    // counts as unset.
    settings = DisplaySettings{};
    const char* display = std::getenv("WENDRIL_DISPLAY");
    if (display != nullptr && *display != '\0') {
        std::string d = display;
        if (d == "window") settings.kind = DisplayKind::window;
        else if (d == "terminal") settings.kind = DisplayKind::terminal;
        else if (d == "none") settings.kind = DisplayKind::none;
        else {
            std::fprintf(stderr,
                         "wendril: WENDRIL_DISPLAY is \"%s\"; it must be window, terminal or none "
                         "(or unset to choose by itself)\n",
                         printable(d).c_str());
            return false;
        }
    }
    const char* screen = std::getenv("WENDRIL_SCREEN");
    if (screen != nullptr && *screen != '\0') {
        std::string s = screen;
        if (!ends_with(s, ".pbm") && !ends_with(s, ".png")) {
            std::fprintf(stderr,
                         "wendril: WENDRIL_SCREEN is \"%s\"; it must name a file ending in .pbm or .png\n",
                         printable(s).c_str());
            return false;
        }
        settings.screen_file = s;
    }
    return true;
}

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
    // The cheap checks come first, so the terminal display is tried only where standard output is
    // a terminal that takes escapes.
    if (!console_output_is_terminal()) terminal_why = "standard output is not a terminal";
    else if (!console_takes_escapes()) terminal_why = "TERM is unset or dumb";
    else if (terminal_open(&reason)) return DisplayKind::terminal;
    else terminal_why = "no terminal display: " + reason;
    *why = window_why + "; " + terminal_why;
    return DisplayKind::none;
}

// Where the picture went, for a person watching the terminal the program was started from.
void say_window_opened() {
    if (isatty(2) != 1) return;
    std::fprintf(stderr, isatty(console_input_descriptor()) == 1
                             ? "wendril: the picture is in the window \"WENDRIL\"; keys typed here count too\n"
                             : "wendril: the picture is in the window \"WENDRIL\"\n");
}
}  // namespace

bool graphics_set_mode() {
    // The text screen is complete, and the spinner gone, before a display opens over it or
    // beside it.
    console_erase_spinner();
    std::string reason;
    // With a screen file named, the run can go on without any display, even after the chosen one
    // failed to open; without one, that failure makes the result false.
    bool off_screen_ok = !settings.screen_file.empty();
    open_kind = DisplayKind::none;
    switch (settings.kind) {
        case DisplayKind::window:
            if (window_open(&reason)) open_kind = DisplayKind::window;
            else report_display_failure("window", reason);
            break;
        case DisplayKind::terminal:
            if (terminal_open(&reason)) open_kind = DisplayKind::terminal;
            else report_display_failure("terminal", reason);
            break;
        case DisplayKind::automatic:
            open_kind = open_automatically(&reason);
            if (open_kind == DisplayKind::none && memory_ran_out_in(reason)) memory_exhausted();
            if (open_kind == DisplayKind::none && !off_screen_ok) std::fprintf(stderr, "wendril: no display: %s\n", printable(reason).c_str());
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
// A key wait that never ends: the console returns early only to let a display redraw.
int console_key() {
    for (;;) {
        int key = console_next_key(-1);
        if (key != CONSOLE_NO_KEY) return key;
    }
}

// The window's keys, and the terminal's too when standard input is one.
int window_or_terminal_key() {
    constexpr int WINDOW_STEP_MS = 10;
    const bool terminal_keys = isatty(console_input_descriptor()) == 1;
    // With no terminal to poll, the window can wait without a time limit.
    if (!terminal_keys) return window_wait_key(-1);
    for (;;) {
        int key = window_wait_key(WINDOW_STEP_MS);
        if (key != CONSOLE_NO_KEY) return key;
        key = console_next_key(0);
        // Any negative result goes round again, so end of input on the terminal does not end a
        // wait that the window can still answer. A closed window does end it, through the return
        // above.
        if (key >= 0) return key;
    }
}
}  // namespace

void graphics_restore_mode() {
    // A second call does nothing, so a display is closed once and a failed save is reported once
    // per mode set.
    if (!mode_set) return;
    mode_set = false;
    if (open_kind == DisplayKind::window) window_close();
    if (open_kind == DisplayKind::terminal) terminal_close();
    open_kind = DisplayKind::none;
    if (!screen_failure.empty()) {
        std::fprintf(stderr, "wendril: cannot write the screen file \"%s\": %s\n",
                     printable(settings.screen_file).c_str(), printable(screen_failure).c_str());
    }
}

namespace {
// The key, -1 at end of input or when the window is closed.
int wait_key() {
    // Before the mode is set there is no picture to save or show, and the key comes straight from
    // the console.
    if (!mode_set) return console_key();
    const std::uint8_t* framebuffer = graphics_framebuffer();
    if (!settings.screen_file.empty()) {
        std::string reason;
        ScreenFileResult saved = screen_file_write(settings.screen_file, framebuffer, &reason);
        if (saved == ScreenFileResult::out_of_memory) memory_exhausted();
        // The fallback text keeps this from being empty, which would read as no failure.
        if (saved != ScreenFileResult::written) screen_failure = reason.empty() ? "out of memory" : reason;
    }
    switch (open_kind) {
        case DisplayKind::window:
            window_show(framebuffer);
            return window_or_terminal_key();
        case DisplayKind::terminal:
            terminal_show(framebuffer);
            return terminal_wait_key();
        default:
            // No display is open, only the screen file was asked for, so keys still come from the
            // console.
            return console_key();
    }
}
}  // namespace

int graphics_wait_key() {
    console_flush_spinner();
    int c = wait_key();
    // End of input and a closed window arrive as -1 and leave as 0, so callers never see a
    // negative key.
    return c < 0 ? 0 : c;
}
