// UTF-8 as every part of the program reads it: which bytes continue a character, how long a
// character is, and whether it is well-formed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A byte that continues a character (10xxxxxx).
constexpr bool utf8_continues(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length a character with lead byte LEAD claims: 2 to 4 for a lead byte of a well-formed
// sequence, 1 for anything else (ASCII, a stray continuation byte, C0, C1, F5 to FF).
constexpr std::size_t utf8_claimed_length(unsigned char lead) {
    return lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 1;
}

// The length of the well-formed character of two bytes or more at TEXT, of which AVAILABLE
// bytes may be read, or 0: no overlong form, no surrogate, nothing beyond U+10FFFF. Its scalar
// value goes to CODE when one is asked for.
std::size_t utf8_character_length(const unsigned char* text, std::size_t available, std::uint32_t* code = nullptr);
inline std::size_t utf8_character_length(const std::string& text, std::size_t at, std::uint32_t* code = nullptr) {
    return utf8_character_length(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, code);
}

// Where the character after the one at AT starts (TEXT's end at most), and where the one before
// AT starts (0 at least): a step over one lead byte and the bytes that continue it.
std::size_t utf8_next(const std::string& text, std::size_t at);
std::size_t utf8_previous(const std::string& text, std::size_t at);
