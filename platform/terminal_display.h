// The terminal display: the picture in the alternate screen, drawn by libchafa.
#pragma once
#include <cstdint>
#include <string>

bool terminal_display_open(std::string* reason);
void terminal_display_show(const std::uint8_t* framebuffer);
int terminal_display_wait_key();
void terminal_display_close();
