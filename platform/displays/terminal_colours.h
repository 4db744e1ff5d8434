// How many colours a block picture may use, beyond what libchafa's terminal database says.
#pragma once

// Inside GNU screen (STY set, or TERM screen* outside tmux) at most 256 colours: screen passes
// on the outer terminal's TERM (the common `term xterm-256color`), from which the database
// guesses 24-bit colour that screen cannot parse. Not when the terminal says it has them:
// COLORTERM truecolor or 24bit, or terminfo's RGB or Tc capability for TERM.
bool terminal_colours_at_most_256();
