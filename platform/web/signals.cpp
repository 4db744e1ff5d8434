// A page has no signals: nothing can end the run between two steps of the file service.
#include "platform/signals/signals.h"

void signals_hold_endings(sigset_t*) {}
void signals_release_endings(const sigset_t*) {}
