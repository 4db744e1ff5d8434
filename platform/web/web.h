// What the parts of the web backend ask of each other.
#pragma once

// Shows the screen on the canvas when the graphics mode is set.
void display_show();
