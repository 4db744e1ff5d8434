// The seed line at a terminal that takes control sequences: keys held raw and the line edited
// here (platform/input/line.h), so that cursor and function keys move in it instead of becoming
// part of it. What it stores is what the line reader makes of the edited bytes.
#pragma once

// PROMPT: the text before the cursor on its line, redrawn with the line. Stores at most SIZE - 1
// bytes and a zero; returns the stored length. The line end is echoed when the line ended by one.
int edited_line_read(const char* prompt, char* buffer, int size);
