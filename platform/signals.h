// Signals: a clean end on SIGINT, SIGTERM and SIGHUP; a file-size limit reads as a full disk.
#pragma once

void signals_install();
