// What the program has changed on its terminal, kept where a signal handler can read it, and
// the two async-signal-safe moves: give the terminal back as it was found, take it again.
#pragma once

struct termios;

// True unless the terminal at DESCRIPTOR belongs to another process group (the run is in the
// background); true too when it is no terminal. The one foreground check of the program.
bool terminal_state_in_foreground(int descriptor);

// Kept up to date by the console, the cursor and the terminal display as they change the
// terminal. DESCRIPTOR is where the bytes and the settings go; nullptr or false: nothing.
void terminal_state_keep_settings(int descriptor, const termios* found, const termios* held);
void terminal_state_keep_cursor_hidden(int descriptor, bool hidden);
void terminal_state_keep_alternate_screen(int descriptor, bool active);
// The terminal display's kitty images take the ids KITTY_IMAGE_FIRST_ID and the one after it in
// turn; while KEPT, leaving the alternate screen deletes both, so that kitty frees their memory.
constexpr unsigned KITTY_IMAGE_FIRST_ID = 1;
// A macro, so that the ending's sequences are whole strings put in one write.
#define TERMINAL_STATE_KITTY_DELETE "\x1b_Ga=d,d=I,i=1,q=2\x1b\\\x1b_Ga=d,d=I,i=2,q=2\x1b\\"
void terminal_state_keep_kitty_images(bool kept);
// The cursor stands inside a line of the main screen (a prompt, the spinner): an ending or a
// stop puts it at the start of the next line, so that the shell's output starts there.
void terminal_state_keep_mid_line(int descriptor, bool mid_line);

// The terminal the program reads from, and the ending's move on it: what was typed for the
// program (half a seed, a key) is not the shell's, and is dropped as the terminal itself
// drops it on Ctrl-C.
void terminal_state_keep_input(int descriptor);
void terminal_state_drop_typed();

// Main screen, cursor shown, the settings found at start, the cursor at a line start; only
// when the program's process group has the terminal (a run in the background leaves it to
// the shell, and is not stopped for touching it). FOR_GOOD: nothing is taken again, and no
// write blocks: a terminal that does not read gets what fits within 200 ms, the picture still
// queued for it dropped to make room for the way out of the alternate screen.
void terminal_state_give_back(bool for_good);
// A stop (Ctrl-Z, a background read or write), from its handler: main screen, cursor shown
// and the settings found at start, whoever has the terminal by now. A shell may take it
// before the handler runs; its own settings, once set, are left to it.
void terminal_state_give_back_for_stop();
// From the handler of SIGCONT: only counted. The terminal is taken again in the program's
// own flow, once it is in the foreground (a shell may give it after SIGCONT).
void terminal_state_note_continued();
// Not in a handler. True when the terminal is the program's: never given back, or taken
// again now (held settings, hidden cursor, alternate screen). False while it was given back
// and the program is not in the foreground.
bool terminal_state_take_again();
bool terminal_state_given_back();
// How many times the program was continued after a stop; whoever shows something redraws it
// when this changes.
unsigned terminal_state_continued();
