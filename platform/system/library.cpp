/*
 * Wraps the dynamic loader around a handle kept in the caller's RunTimeLibrary: lookups need a
 * successful open first, and closing clears the handle so that the library can be opened again.
 */
#include "platform/system/library.h"

#include <dlfcn.h>

bool library_open(RunTimeLibrary& library, std::string* reason) {
    if (library.handle != nullptr) return true;
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, not later in a call.
    library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (library.handle != nullptr) return true;
    const char* error = dlerror();
    *reason = error != nullptr ? error : std::string(library.soname) + " cannot be loaded";
    return false;
}

void* library_function(RunTimeLibrary& library, const char* function, std::string* reason) {
    void* address = dlsym(library.handle, function);
    if (address == nullptr) *reason = std::string(library.name) + " has no " + function;
    return address;
}

void library_close(RunTimeLibrary& library) {
    if (library.handle != nullptr) dlclose(library.handle);
    library.handle = nullptr;
}
