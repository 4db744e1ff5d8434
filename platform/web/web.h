// What the parts of the web backend ask of each other.
#pragma once

// Shows the screen on the canvas when the graphics mode is set.
void display_show();
// The spinner's character is wiped when the phases end, as on a terminal.
void console_erase_spinner();
