/*
 * Decodes and steps through UTF-8. Decoding checks a whole sequence strictly, while the two
 * steppers look only at continuation bytes and so also get through malformed text.
 */
#include "platform/text/utf8.h"

std::size_t utf8_character_length(const unsigned char* text, std::size_t available, std::uint32_t* code) {
    if (available == 0) return 0;
    const std::size_t length = utf8_claimed_length(text[0]);
    // A claimed length of 1 gives 0, so plain ASCII is refused here as well as stray bytes.
    if (length == 1 || available < length) return 0;
    std::uint32_t value = text[0] & (length == 2 ? 0x1fu : length == 3 ? 0x0fu : 0x07u);
    for (std::size_t k = 1; k < length; ++k) {
        if (!utf8_continues(text[k])) return 0;
        value = (value << 6) | (text[k] & 0x3fu);
    }
    // Two-byte forms need no check, as leads C0 and C1 claim length 1. E0 80 80 decodes to 0,
    // below 0x800.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    if (overlong || surrogate || value > 0x10ffff) return 0;
    if (code != nullptr) *code = value;
    return length;
}

std::size_t utf8_next(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && utf8_continues(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

std::size_t utf8_previous(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && utf8_continues(static_cast<unsigned char>(text[at]))) --at;
    return at;
}
