/*
 * Walks the bytes once, copying plain ASCII and whole UTF-8 characters and escaping the rest;
 * doubling the backslash keeps a real escape distinct from the same text in the value.
 */
#include "platform/system/printable.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace {
unsigned char at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

void append_escape(std::string* out, const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    *out += text;
}
}  // namespace

std::string printable(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = at(value, i);
        if (c >= 0x20 && c < 0x7f) {
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x80) append_escape(&out, "\\x%02x", c);
        else if (const std::size_t length = utf8_character_length(value, i); length == 0) append_escape(&out, "\\x%02x", c);
        else {
            // U+0080 to U+009F, two bytes from C2: the C1 controls, CSI and OSC among them.
            if (c == 0xc2 && at(value, i + 1) < 0xa0) append_escape(&out, "\\u%04x", at(value, i + 1));
            else out.append(value, i, length);
            i += length;
            continue;
        }
        // One byte only, so that the byte after an invalid one is tried as a new character.
        ++i;
    }
    return out;
}
