// The scratch file kept in this process's memory, for a program that makes many mazes (the
// book): nothing on disk, so nothing to leave behind and no writable directory needed.
#pragma once
#include "platform/files/files.h"

// One file at a time, whatever its name; emptied by file_empty, released by file_close.
extern const ScratchFileCalls SCRATCH_FILE_IN_MEMORY;
