// Signals: a clean end on SIGINT, SIGTERM and SIGHUP; the terminal given back on a stop and
// taken again on SIGCONT; a file-size limit reads as a full disk.
#pragma once

void signals_install();
