// Values quoted back in messages: control characters shown, never sent.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/printable.h"

TEST(Printable, ControlCharactersAreShownAndTextStaysAsItIs) {
    struct Case {
        const char* name;
        std::string value, shown;
    };
    const Case cases[] = {
        {"plain text", "screen.pbm", "screen.pbm"},
        {"clear screen and title", "\x01\x1b[2J\x1b]0;pwn\x07", "\\x01\\x1b[2J\\x1b]0;pwn\\x07"},
        {"newline, return, tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"a backslash", "a\\x1b", "a\\\\x1b"},
        {"UTF-8 of two, three and four bytes", "fen\xc3\xaatre \xe2\x82\xac \xf0\x9f\x90\x8d", "fen\xc3\xaatre \xe2\x82\xac \xf0\x9f\x90\x8d"},
        {"U+00A0, the first character after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
        {"CSI as a C1 character", "\xc2\x9b" "2J", "\\u009b2J"},
        {"CSI as a lone byte", "\x9b" "2J", "\\x9b2J"},
        {"a lone continuation byte", "\x80", "\\x80"},
        {"a character cut short", "\xe2\x82", "\\xe2\\x82"},
        {"a character cut short by ESC", "\xe2\x1b[2J", "\\xe2\\x1b[2J"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong of three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"a byte that is never UTF-8", "\xff", "\\xff"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printable(c.value), c.shown);
    }
}
