// The questions to the terminal: all of them at once, ended by the device attributes (which
// every terminal answers), one timeout for the lot, asked once per run.
#pragma once
#include <cstddef>
#include <string>

#include "platform/input/key_decoder.h"

// What the terminal answered; asked on the first call, when input and output are a terminal
// that takes escape sequences (otherwise nothing is asked and nothing is known).
const TerminalAnswer& tty_answers();
// An answer is still due (the device attributes have not come): a cursor position report
// that arrives now is that answer.
bool tty_query_report_awaited();
// An answer that came after the timeout, at the front of BYTES, LENGTH bytes long.
void tty_query_late_answer(const std::string& bytes, std::size_t length);
// Inside tmux or GNU screen (TMUX, STY, TERM screen* or tmux*): images reach the terminal
// outside only through a passthrough that is off by default, so nothing is asked about them.
bool tty_in_multiplexer();
// Nothing asked yet (for a new console).
void tty_query_forget();
