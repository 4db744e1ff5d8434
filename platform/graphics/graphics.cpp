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
#include "platform/displays/screen_file.h"
#include "platform/displays/terminal_display.h"
#include "platform/tty/tty.h"
#include "platform/displays/window.h"

namespace {
enum class DisplayKind { automatic, window, terminal, none };

struct DisplaySettings {
    DisplayKind kind = DisplayKind::automatic;
    std::string screen_file;  // empty: none; the name as set, "%d" and "%%" not yet replaced
    std::string plan_file;
};

bool mode_set = false;
DisplayKind open_kind = DisplayKind::none;
DisplaySettings settings;
// The last failure to save a file at a wait: the file's name (numbered) and why.
struct FileFailure {
    std::string name, reason;
};
FileFailure screen_failure, plan_failure;
std::string plan_bytes;  // empty until the driver hands a plan over
int waits = 0;  // key waits with the graphics mode set, this one included

bool ends_with(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

// PATTERN with "%d" the number N and "%%" a percent sign; false at any other "%" form, which
// goes to *bad.
bool numbered_name(const std::string& pattern, int n, std::string* name, std::string* bad) {
    name->clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *name += pattern[i];
            continue;
        }
        const char form = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (form == 'd') *name += std::to_string(n);
        else if (form == '%') *name += '%';
        else {
            *bad = form == '\0' ? "%" : pattern.substr(i, 2);
            return false;
        }
        ++i;
    }
    return true;
}

// A file setting: unset or empty leaves *FILE empty; a bad name is reported, false.
bool read_file_setting(const char* variable, const char* endings_text, const char* const* endings,
                       std::string* file) {
    file->clear();
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return true;
    std::string s = value;
    bool ending = false;
    for (const char* const* e = endings; *e != nullptr; ++e) ending = ending || ends_with(s, *e);
    if (!ending) {
        std::fprintf(stderr, "wendril: %s is \"%s\"; it must name a file ending in %s\n", variable,
                     printable(s).c_str(), endings_text);
        return false;
    }
    std::string name, bad;
    if (!numbered_name(s, 1, &name, &bad)) {
        std::fprintf(stderr,
                     "wendril: %s is \"%s\"; \"%s\" is no form it takes: %%d stands for the number of the "
                     "wait (1 the picture, 2 the solution), %%%% for a percent sign\n",
                     variable, printable(s).c_str(), printable(bad).c_str());
        return false;
    }
    *file = s;
    return true;
}

void report_display_failure(const char* what, const std::string& reason) {
    // Out of memory is no missing display: the run ends as it does for any want of memory.
    if (memory_ran_out_in(reason)) memory_exhausted();
    std::fprintf(stderr, "wendril: cannot open the %s display: %s\n", what, printable(reason).c_str());
}
}  // namespace

bool graphics_screen_file_failed() { return !screen_failure.reason.empty() || !plan_failure.reason.empty(); }

bool graphics_configure() {
    settings = DisplaySettings{};
    // What the settings before left: nothing of it is this run's.
    screen_failure = FileFailure{};
    plan_failure = FileFailure{};
    waits = 0;
    plan_bytes.clear();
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
    static const char* const screen_endings[] = {".pbm", ".png", nullptr};
    static const char* const plan_endings[] = {".svg", nullptr};
    return read_file_setting("WENDRIL_SCREEN", ".pbm or .png", screen_endings, &settings.screen_file) &&
           read_file_setting("WENDRIL_PLAN", ".svg", plan_endings, &settings.plan_file);
}

bool graphics_plan_wanted() { return !settings.plan_file.empty(); }

void graphics_set_plan(const char* bytes, std::size_t count) { plan_bytes.assign(bytes, count); }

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
    bool off_screen_ok = !settings.screen_file.empty() || !settings.plan_file.empty();
    open_kind = DisplayKind::none;
    switch (settings.kind) {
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

namespace {
void report_file_failure(const char* what, const FileFailure& failure) {
    if (failure.reason.empty()) return;
    std::fprintf(stderr, "wendril: cannot write the %s file \"%s\": %s\n", what,
                 printable(failure.name).c_str(), printable(failure.reason).c_str());
}
}  // namespace

void graphics_restore_mode() {
    if (!mode_set) return;
    mode_set = false;
    if (open_kind == DisplayKind::window) window_close();
    if (open_kind == DisplayKind::terminal) terminal_display_close();
    open_kind = DisplayKind::none;
    report_file_failure("screen", screen_failure);
    report_file_failure("plan", plan_failure);
}

namespace {
// The key, -1 at end of input or when the window is closed.
int wait_key() {
    if (mode_set) {
        const std::uint8_t* framebuffer = framebuffer_pixels();
        ++waits;
        std::string name, bad;
        if (!settings.screen_file.empty()) {
            std::string reason;
            numbered_name(settings.screen_file, waits, &name, &bad);
            ScreenFileResult saved = screen_file_write(name, framebuffer, &reason);
            if (saved == ScreenFileResult::out_of_memory) memory_exhausted();
            if (saved != ScreenFileResult::written) {
                screen_failure = FileFailure{name, reason.empty() ? "out of memory" : reason};
            }
        }
        if (!settings.plan_file.empty() && !plan_bytes.empty()) {
            std::string reason;
            numbered_name(settings.plan_file, waits, &name, &bad);
            if (!screen_file_replace(name, plan_bytes.data(), plan_bytes.size(), &reason)) {
                plan_failure = FileFailure{name, reason};
            }
        }
        if (open_kind == DisplayKind::window) {
            window_show(framebuffer);
            return window_or_terminal_key();
        }
        if (open_kind == DisplayKind::terminal) terminal_display_show(framebuffer);
    }
    for (;;) {
        int key = keys_next(-1);
        if (key != KEYS_NONE) return key;
        // The console returns early only to let a display redraw: after a resize, or a stop.
        if (open_kind == DisplayKind::terminal) terminal_display_redraw_if_changed();
    }
}
}  // namespace

int graphics_wait_key() {
    console_flush_spinner();
    int c = wait_key();
    return c < 0 ? 0 : c;
}
