// Signals: a clean end on SIGINT, SIGTERM and SIGHUP; a file-size limit reads as a full disk.
#pragma once

struct termios;

void signals_install();

// What the handler has to put back on the terminal, kept up to date by the console, the
// cursor and the terminal display as they change it. DESCRIPTOR is where the bytes go.
void signals_keep_terminal_settings(int descriptor, const termios* settings);  // nullptr: none
void signals_keep_cursor_hidden(int descriptor, bool hidden);
void signals_keep_alternate_screen(int descriptor, bool active);
