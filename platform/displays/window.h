// The window display: SDL2, loaded at run time. Open returns false with a reason on failure.
#pragma once
#include <cstdint>
#include <string>

bool window_open(std::string* reason);
void window_show(const std::uint8_t* framebuffer);
// A key as keys_next gives it; KEYS_END when the window is closed, KEYS_NONE when
// TIMEOUT_MS (-1: never) passed first.
int window_wait_key(int timeout_ms);
void window_close();
bool window_desktop_reachable();
