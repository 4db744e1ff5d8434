#include "platform/system/printable.h"

#include <cstdio>

namespace {
unsigned char at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool continuation(const std::string& s, std::size_t i) { return i < s.size() && (at(s, i) & 0xc0) == 0x80; }

// The length of the valid UTF-8 character of two bytes or more at I, or 0: no overlong form,
// no surrogate, nothing beyond U+10FFFF.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const unsigned char lead = at(s, i);
    if (lead >= 0xc2 && lead <= 0xdf) return continuation(s, i + 1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        if (!continuation(s, i + 1) || !continuation(s, i + 2)) return 0;
        const unsigned char second = at(s, i + 1);
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)) return 0;
        return 3;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        if (!continuation(s, i + 1) || !continuation(s, i + 2) || !continuation(s, i + 3)) return 0;
        const unsigned char second = at(s, i + 1);
        if ((lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) return 0;
        return 4;
    }
    return 0;
}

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
        else if (const std::size_t length = utf8_length(value, i); length == 0) append_escape(&out, "\\x%02x", c);
        else {
            // U+0080 to U+009F, two bytes from C2: the C1 controls, CSI and OSC among them.
            if (c == 0xc2 && at(value, i + 1) < 0xa0) append_escape(&out, "\\u%04x", at(value, i + 1));
            else out.append(value, i, length);
            i += length;
            continue;
        }
        ++i;
    }
    return out;
}
