// What the book reads and shows: the paper, seed lines, seeds as labels, the --count candidates.
#include <cstdio>
#include <strings.h>

#include "book/book.h"
#include "platform/pdf/pdf.h"
#include "platform/text/utf8.h"

bool paper_of_name(const std::string& name, Paper* paper) {
    if (strcasecmp(name.c_str(), "a4") == 0) *paper = Paper::a4;
    else if (strcasecmp(name.c_str(), "letter") == 0) *paper = Paper::letter;
    else return false;
    return true;
}

Paper system_paper(const char* papersize, const char* papersize_file, std::string* name, bool* unknown) {
    name->clear();
    *unknown = false;
    if (papersize != nullptr && papersize[0] != '\0') {
        *name = papersize;
    } else if (FILE* f = std::fopen(papersize_file, "r"); f != nullptr) {
        // The first word that is not in a comment.
        char line[256];
        while (name->empty() && std::fgets(line, sizeof line, f) != nullptr) {
            std::string text = line;
            text = text.substr(0, text.find('#'));
            const std::size_t from = text.find_first_not_of(" \t\r\n");
            if (from == std::string::npos) continue;
            *name = text.substr(from, text.find_first_of(" \t\r\n", from) - from);
        }
        std::fclose(f);
    }
    Paper paper = Paper::a4;
    if (!name->empty() && !paper_of_name(*name, &paper)) *unknown = true;
    return paper;
}

std::vector<std::string> seed_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find('\0'));
        if (line.size() > 255) line.resize(255);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

namespace {
// The Unicode scalar value of the well-formed UTF-8 character at S (N bytes left), and its
// length; 0 when there is none.
int utf8_character(const unsigned char* s, std::size_t n, std::uint32_t* code) {
    if (s[0] < 0x80) {
        *code = s[0];
        return 1;
    }
    return static_cast<int>(utf8_character_length(s, n, code));
}

// Characters that show nothing, or move the text about, are no part of a label.
bool plain_character(std::uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    if (c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
        return false;
    if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
    return true;
}
}  // namespace

std::string seed_label(const std::string& seed) {
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(seed.data());
    std::size_t at = 0;
    while (at < seed.size()) {
        std::uint32_t code = 0;
        const int length = utf8_character(s + at, seed.size() - at, &code);
        if (length > 0 && code == '\\') {
            out += "\\\\";
        } else if (length > 0 && plain_character(code) && (code < 0x80 || pdf_font_shows(code))) {
            out.append(seed, at, static_cast<std::size_t>(length));
        } else {
            // Each byte of what cannot be shown as it is.
            for (int k = 0; k < (length > 0 ? length : 1); ++k) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", s[at + static_cast<std::size_t>(k)]);
                out += hex;
            }
        }
        at += static_cast<std::size_t>(length > 0 ? length : 1);
    }
    return out + "\"";
}

std::string count_candidate(const std::string& name, std::uint64_t* state) {
    // The name's first whole characters, up to four bytes, then digits up to eight bytes: only a
    // seed line's first eight bytes choose its maze.
    std::string prefix;
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        std::uint32_t code = 0;
        const int length = utf8_character(s + at, name.size() - at, &code);
        if (length == 0 || !plain_character(code) || prefix.size() + static_cast<std::size_t>(length) > 4) break;
        prefix.append(name, at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    if (*state == 0) {
        // Started from the whole name (FNV-1a), so that two names with one prefix differ.
        std::uint64_t h = 14695981039346656037ULL;
        for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
        *state = h | 1;
    }
    // splitmix64
    std::uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    std::string seed = prefix;
    while (seed.size() < 8) {
        seed += static_cast<char>('0' + z % 10);
        z /= 10;
    }
    return seed;
}
