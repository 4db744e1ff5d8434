// Only in sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
// The libraries opened at run time (SDL2 with X11 and D-Bus beneath it, libchafa with glib)
// keep caches until the process ends; they are theirs, not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\nleak:libX11.so\nleak:libdbus-1.so\nleak:libchafa.so\nleak:libglib-2.0.so\n";
}
// Quiet about it: standard error carries the program's own messages only.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
