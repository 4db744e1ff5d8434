// The questions to the terminal: all of them at once, ended by the device attributes (which
// every terminal answers), one timeout for the lot, asked once per run.
#pragma once
#include <cstddef>
#include <string>

#include "platform/input/key_decoder.h"

// What the terminal answered; asked on the first call, when input and output are a terminal
// that takes escape sequences (otherwise nothing is asked and nothing is known).
const TerminalAnswer& tty_answers();
// Answers are looked for from the questions until the device attributes come, or for
// TTY_ANSWER_WINDOW_MS at most: a terminal that says nothing in that time is taken to answer
// nothing, and what comes after is keys.
constexpr long TTY_ANSWER_WINDOW_MS = 3000;
// An answer is still due (the window is open): a cursor position report that arrives now is
// that answer.
bool tty_query_report_awaited();
// How long a sequence that broke off may still wait for the rest of it as an answer: what is
// left of the window, 0 when no answer is due.
long tty_query_window_left_ms();
// An answer that came after the timeout, at the front of BYTES, LENGTH bytes long.
void tty_query_late_answer(const std::string& bytes, std::size_t length);
// Inside tmux or GNU screen (TMUX, STY, TERM screen* or tmux*): images reach the terminal
// outside only through a passthrough that is off by default, so nothing is asked about them.
bool tty_in_multiplexer();
// Nothing asked yet (for a new console).
void tty_query_forget();
