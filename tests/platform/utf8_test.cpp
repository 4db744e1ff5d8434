// The one reading of UTF-8: which characters are well-formed, their values, and the steps over
// whole characters that the seed line's editing takes.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.h"

TEST(Utf8, WellFormedCharactersAndTheirValues) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::uint32_t code;
    } cases[] = {
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBE", 3, 0xFFFE},  // well-formed; whether a use admits it is the use's to say
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    };
    for (const Case& c : cases) {
        std::uint32_t code = 0;
        EXPECT_EQ(utf8_character_length(c.bytes, 0, &code), c.length) << c.length << " " << c.code;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(utf8_claimed_length(static_cast<unsigned char>(c.bytes[0])), c.length);
    }
}

TEST(Utf8, IllFormedSequencesAreNoCharacter) {
    for (const std::string& bytes : {
             std::string("a"), std::string("\x80"), std::string("\xBF\x80"),        // ASCII, stray continuations
             std::string("\xC0\xAF"), std::string("\xC1\xBF"),                     // overlong, two bytes
             std::string("\xE0\x9F\xBF"), std::string("\xF0\x8F\xBF\xBF"),         // overlong, three and four
             std::string("\xED\xA0\x80"), std::string("\xED\xBF\xBF"),             // surrogates
             std::string("\xF4\x90\x80\x80"), std::string("\xF5\x80\x80\x80"),     // beyond U+10FFFF
             std::string("\xE2\x82"), std::string("\xF0\x9F\x8C"), std::string("\xC3"),  // cut short
             std::string("\xE2(\xAC"), std::string("\xC3\xC3"),                    // broken by a lead byte
         }) {
        std::uint32_t code = 0x1234;
        EXPECT_EQ(utf8_character_length(bytes, 0, &code), 0u) << testing::PrintToString(bytes);
        EXPECT_EQ(code, 0x1234u);
    }
    // The bytes past AVAILABLE are not read, even when they would complete the character.
    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_EQ(utf8_character_length(euro, 2), 0u);
    EXPECT_EQ(utf8_character_length(euro, 3), 3u);
}

TEST(Utf8, StepsGoOverWholeCharacters) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x80z";  // a é € 🌀 z
    const std::size_t starts[] = {0, 1, 3, 6, 10, 11};
    for (std::size_t k = 0; k + 1 < std::size(starts); ++k) {
        EXPECT_EQ(utf8_next(text, starts[k]), starts[k + 1]);
        EXPECT_EQ(utf8_previous(text, starts[k + 1]), starts[k]);
    }
    EXPECT_EQ(utf8_next(text, text.size()), text.size());
    EXPECT_EQ(utf8_previous(text, 0), 0u);
    // From inside a character, to the next lead byte or back to this one's.
    EXPECT_EQ(utf8_next(text, 4), 6u);
    EXPECT_EQ(utf8_previous(text, 5), 3u);
}
