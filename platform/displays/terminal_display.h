// The terminal display: the picture in the alternate screen, as a kitty or sixel image or in blocks.
#pragma once
#include <cstdint>
#include <string>

bool terminal_display_open(std::string* reason);
void terminal_display_show(const std::uint8_t* framebuffer);
// A resize or a return from a stop since the picture was drawn: the picture again, as it now
// fits. Called by the key wait whenever the console comes back without a key.
void terminal_display_redraw_if_changed();
void terminal_display_close();
