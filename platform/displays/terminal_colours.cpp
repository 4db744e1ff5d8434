#include "platform/displays/terminal_colours.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/library.h"
#include "platform/tty/tty.h"

namespace {
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}

bool in_gnu_screen() {
    const char* term = std::getenv("TERM");
    return set("STY") || (!set("TMUX") && term != nullptr && std::strncmp(term, "screen", 6) == 0);
}

// terminfo, through the library every Debian system has (bash needs it), opened only here.
RunTimeLibrary tinfo_library{"libtinfo.so.6", "libtinfo"};

// Whether TERM's terminfo entry has the flag RGB or Tc.
bool terminfo_has_direct_colour() {
    using SetUp = int (*)(const char*, int, int*);
    using Flag = int (*)(const char*);
    using SetCurrent = void* (*)(void*);
    using Delete = int (*)(void*);
    std::string reason;
    SetUp set_up = nullptr;
    Flag flag = nullptr;
    SetCurrent set_current = nullptr;
    Delete remove = nullptr;
    if (!library_open(tinfo_library, &reason) || !library_find(tinfo_library, &set_up, "setupterm", &reason) ||
        !library_find(tinfo_library, &flag, "tigetflag", &reason) ||
        !library_find(tinfo_library, &set_current, "set_curterm", &reason) ||
        !library_find(tinfo_library, &remove, "del_curterm", &reason))
        return false;
    int error = 0;
    bool direct = false;
    if (set_up(nullptr, tty_output_descriptor(), &error) == 0) {
        direct = flag("RGB") > 0 || flag("Tc") > 0;
        remove(set_current(nullptr));
    }
    // Left open, as every library opened at run time is: what it keeps stays reachable.
    return direct;
}
}  // namespace

bool terminal_colours_at_most_256() {
    if (!in_gnu_screen()) return false;
    if (is("COLORTERM", "truecolor") || is("COLORTERM", "24bit")) return false;
    return !terminfo_has_direct_colour();
}
