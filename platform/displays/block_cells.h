// A block picture as libchafa prints it, read back into cells, so that a change redraws only
// the cells that differ.
#pragma once
#include <string>
#include <vector>

struct BlockCell {
    bool inverse = false;
    std::string foreground, background;  // SGR parameters; empty: the terminal's own colour
    std::string glyph;                   // one character, in UTF-8
    bool operator==(const BlockCell& other) const {
        return inverse == other.inverse && foreground == other.foreground && background == other.background &&
               glyph == other.glyph;
    }
};
using BlockRows = std::vector<std::vector<BlockCell>>;

// PRINTED a row a line: colours (SGR), characters, and repeats of the last one (REP, CSI n b).
BlockRows block_cells_read(const std::string& printed);
// The text that turns BEFORE into AFTER, both with their top left cell at (TOP, LEFT) of the
// screen: a cursor move and the cells for each run of cells that look different (a colour the
// cell's glyph does not show counts for nothing). Rows or cells that only one of them has
// count as differing.
std::string block_cells_change(const BlockRows& before, const BlockRows& after, int top, int left);
