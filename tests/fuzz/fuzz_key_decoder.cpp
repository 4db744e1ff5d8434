// libFuzzer target: the key decoder cuts any byte stream into whole keys and answers that
// cover it exactly, waits only while more may come, and gives every key a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/input/key_decoder.h"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}

// Cuts BYTES into tokens as the console does; the bytes left waiting for more.
std::size_t decode(const std::string& bytes, bool at_end, bool awaited) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        InputToken token = next_input_token(bytes, i, at_end, awaited);
        if (token.kind == InputKind::incomplete) {
            require(!at_end);
            require(token.length == 0);
            return bytes.size() - i;
        }
        require(token.length >= 1 && token.length <= bytes.size() - i);
        if (token.kind == InputKind::key) {
            int value = key_value(bytes, i, token.length);
            require(token.length == 1 ? value == static_cast<unsigned char>(bytes[i]) : value == KEY_OTHER);
        } else {
            TerminalAnswer answer;
            read_answer(bytes, i, token.length, &answer);
        }
        i += token.length;
    }
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool awaited = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    require(decode(bytes, true, awaited) == 0);  // after a pause nothing is left waiting
    std::size_t waiting = decode(bytes, false, awaited);
    // What waits for more is only ever the tail of one sequence.
    require(waiting <= LONGEST_STRING_ANSWER);
    return 0;
}
