// Signals: every ending puts the terminal back and removes this run's files; the terminal
// given back on a stop and taken again on SIGCONT; a file-size limit reads as a full disk.
#pragma once
#include <signal.h>

// Installs the clean-up for every signal whose default action ends the process (HUP, INT,
// QUIT, PIPE, ALRM, TERM, USR1, USR2, VTALRM, PROF, XCPU) and for the crashes (ABRT, SEGV,
// BUS, FPE, ILL, TRAP, SYS). The process then still ends by that same signal, so that a shell
// sees death by signal. A signal the parent ignored stays ignored.
void signals_install();

// Async-signal-safe: the scratch file and the screen temporary of this run removed, then the
// terminal put back with writes that give up within a fraction of a second when it does not
// read. Safe to call more than once; later calls find nothing left to do.
void signals_clean_up();

// The ending signals held off and let through again, around the moments in which a file
// becomes or stops being this run's (a signal in between could leave it or remove another's).
void signals_hold_endings(sigset_t* before);
void signals_release_endings(const sigset_t* before);

// The terminal's window changed size (SIGWINCH) since the last call; watched only while a
// display that redraws on it is open. The handler only raises a flag.
void signals_watch_resize(bool on);
bool signals_take_resize();
