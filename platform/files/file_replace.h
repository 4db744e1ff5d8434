// A file replaced whole or not at all: the screen file.
#pragma once
#include <climits>
#include <cstddef>
#include <sys/stat.h>

// Writes BYTES to a new file and gives it TARGET's name, so TARGET is the old file, the whole
// new one, or for a moment none (a regular file there is removed just before the new one is
// named, not renamed over: see rename_into_place). The new file is made beside TARGET without a name while it is written
// where the file system allows, else under a fresh name of its own, never through a link; a
// symbolic link at TARGET is replaced, not followed. The new file takes over a regular file's
// permissions, owner and group (those the process may give it; a group it cannot keep gets no
// access) before a byte is in it; a new file has 0666 less the umask. 0, or the errno of the
// failure, which leaves TARGET untouched and nothing beside it.
struct ReplaceResult {
    int error;
    bool making_the_new_file;  // the failure was in making the new file beside TARGET
};
ReplaceResult file_replace(const char* target, const void* bytes, std::size_t count);

// The same replace for a file made in parts, never held whole (the book): begun, written to,
// then ended, which renames it over TARGET when KEEP and nothing failed, and otherwise leaves
// TARGET as it was and nothing beside it. Writes after a failure do nothing; begin and write
// say whether all is well so far. End it on every path that began it.
struct ReplaceStream {
    int fd = -1;
    int error = 0;
    bool making_the_new_file = false;
    bool named = false;  // under a fresh name (no nameless files here), kept for the signals
    bool replaces_regular_file = false;
    struct stat replaced {};
    char directory[PATH_MAX] = {};
    char target[PATH_MAX] = {};
    char temporary_path[PATH_MAX] = {};
};
bool file_replace_begin(ReplaceStream* stream, const char* target);
bool file_replace_write(ReplaceStream* stream, const void* bytes, std::size_t count);
ReplaceResult file_replace_end(ReplaceStream* stream, bool keep);
