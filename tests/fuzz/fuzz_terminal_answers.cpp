// libFuzzer target: whatever a terminal sends back, the answer read from it stays within the
// bounds the program believes, and no byte is invented.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/input/key_decoder.h"
#include "tests/support/answer_by_byte.h"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
bool zero_or_within(int value, int low, int high) { return value == 0 || (value >= low && value <= high); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool awaited : {false, true}) {
        TerminalAnswer a = tty_parse_answer(bytes, awaited);
        require(zero_or_within(a.cell_width, MIN_CELL_PIXELS, MAX_CELL_WIDTH));
        require(zero_or_within(a.cell_height, MIN_CELL_PIXELS, MAX_CELL_HEIGHT));
        require((a.cell_width == 0) == (a.cell_height == 0));
        require(zero_or_within(a.graphic_width, 1, MAX_GRAPHIC_PIXELS));
        require(zero_or_within(a.graphic_height, 1, MAX_GRAPHIC_PIXELS));
        require(zero_or_within(a.cursor_row, 1, MAX_CURSOR_PLACE));
        require(zero_or_within(a.cursor_column, 1, MAX_CURSOR_PLACE));
        require(a.typed.size() <= bytes.size());
        // Read a byte at a time, as the query reads the terminal, the answer is the same.
        require(same_answer(answer_read_by_byte(bytes, awaited), a));
    }
    return 0;
}
