// Libraries opened at run time, when a display or a file format first needs them: a machine
// without one still runs everything else, and a run that needs none starts faster.
#pragma once
#include <string>

struct RunTimeLibrary {
    const char* soname;
    const char* name;  // in reasons: "<name> has no <function>"
    void* handle = nullptr;
};

// Opens LIBRARY unless it is open already; false with the dynamic loader's reason.
bool library_open(RunTimeLibrary& library, std::string* reason);
// The address of FUNCTION in the open LIBRARY; null, with a reason naming it, when it has none.
void* library_function(RunTimeLibrary& library, const char* function, std::string* reason);
template <typename F>
bool library_find(RunTimeLibrary& library, F* slot, const char* function, std::string* reason) {
    *slot = reinterpret_cast<F>(library_function(library, function, reason));
    return *slot != nullptr;
}
void library_close(RunTimeLibrary& library);
