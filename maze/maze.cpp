// Placeholder until maze generation lands.
#include "maze/maze.h"
void generate_maze(std::int16_t*, char**, char**, std::int16_t, std::int16_t, std::uint8_t*,
                   std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
