// The terminal display: the picture in the alternate screen, drawn by libchafa.
#pragma once
#include <cstdint>
#include <string>

bool terminal_open(std::string* reason);
void terminal_show(const std::uint8_t* framebuffer);
int terminal_wait_key();
void terminal_close();
