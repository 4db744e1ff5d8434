// kitty's graphics: the picture sent as a PNG, which is a few kilobytes where its raw pixels are
// megabytes, and deleted by its id once another replaces it, so that kitty frees its memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/displays/png_encode.h"

// The sequences that send LIT (WIDTH x HEIGHT, a byte a pixel, 1 lit) as image ID and show it
// with its top left at the cursor, the cursor left where it stands, appended to OUT; kitty is
// asked not to reply. Not written when the PNG cannot be made (REASON says why).
PngResult kitty_image(const std::vector<std::uint8_t>& lit, int width, int height, unsigned id, std::string* out,
                      std::string* reason);
// The sequence that deletes image ID, its pixels with it.
std::string kitty_delete(unsigned id);
