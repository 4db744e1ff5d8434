// What a terminal sends, told apart: its answers to the capability query, and whole keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/key_decoder.h"
#include "tests/support/answer_by_byte.h"

// Pins how terminal input is split into answers and keys. tty_parse_answer takes a whole run of
// bytes and returns the figures it recognised plus, in typed, the bytes that were keys.
// next_input_token cuts one token from such a run and says whether it is a key, an answer or still
// incomplete, and key_value then gives the value of a key. The last test ties the byte-by-byte
// reading to the parse of the whole string, so that the two agree on its inputs.
TEST(TerminalAnswer, ReadsSixelKittyAndCellSizeAndKeepsTypedKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete, sixel, kitty;
        int cell_width, cell_height;
        std::string typed;
    };
    // The device-attributes reply, ESC [ ? ... c, is what makes an answer complete, so silence and
    // bare keys leave it false. Sixel needs a parameter that is exactly 4: 62;4;22 has one,
    // 64;14;24 does not. The cell reply gives height before width, so 6;20;10t means 10 wide and
    // 20 high.
    const Case cases[] = {
        {"sixel attribute", "\x1b[?62;4;22c", true, true, false, 0, 0, ""},
        {"no sixel", "\x1b[?62;22c", true, false, false, 0, 0, ""},
        // 64 is the class of a VT520-like terminal, not attribute 4.
        {"4 only inside a number", "\x1b[?64;14;24c", true, false, false, 0, 0, ""},
        {"kitty before DA1", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, 0, 0, ""},
        {"cell size", "\x1b[6;20;10t\x1b[?63;4c", true, true, false, 10, 20, ""},
        {"keys around the answer", "s\x1b[A\x1b[?1;2cq", true, false, false, 0, 0, "s\x1b[Aq"},
        {"silence", "", false, false, false, 0, 0, ""},
        {"only keys", "ab\x1b", false, false, false, 0, 0, "ab\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswer a = tty_parse_answer(c.bytes);
        EXPECT_EQ(a.complete, c.complete);
        EXPECT_EQ(a.sixel, c.sixel);
        EXPECT_EQ(a.kitty, c.kitty);
        EXPECT_EQ(a.cell_width, c.cell_width);
        EXPECT_EQ(a.cell_height, c.cell_height);
        EXPECT_EQ(a.typed, c.typed);
    }
}

TEST(TerminalAnswer, BelievesOnlyFiguresWithinBounds) {
    struct Case {
        const char* name;
        std::string bytes;
        int cell_width, cell_height, graphic_width, graphic_height, cursor_row, cursor_column;
    };
    // A pair is dropped together: 16385;100 leaves the graphic at 0 x 0 although 100 alone is in
    // range, and 300;2 leaves no cursor column either. A cursor report gives the row before the
    // column, both counted from 1, so 0;0 is no position.
    const Case cases[] = {
        {"all in bounds", "\x1b[5;7R\x1b[6;16;8t\x1b[?2;0;1000;1000S\x1b[?62c", 8, 16, 1000, 1000, 5, 7},
        {"cell of 10000 pixels", "\x1b[6;10000;10000t\x1b[?62c", 0, 0, 0, 0, 0, 0},
        {"kitty's 65536", "\x1b[6;65536;65536t\x1b[?62c", 0, 0, 0, 0, 0, 0},
        {"digits beyond any integer", "\x1b[6;99999999999999999999999;8t\x1b[?2;0;99999999999999999999;9S", 0, 0, 0, 0, 0, 0},
        {"a graphics error", "\x1b[?2;3;0;0S", 0, 0, 0, 0, 0, 0},
        {"the largest graphic", "\x1b[?2;0;16384;16384S", 0, 0, 16384, 16384, 0, 0},
        {"a graphic one too large", "\x1b[?2;0;16385;100S", 0, 0, 0, 0, 0, 0},
        {"cursor at 0;0", "\x1b[0;0R", 0, 0, 0, 0, 0, 0},
        {"cursor beyond a byte", "\x1b[300;2R", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswer a = tty_parse_answer(c.bytes);
        EXPECT_EQ(a.cell_width, c.cell_width);
        EXPECT_EQ(a.cell_height, c.cell_height);
        EXPECT_EQ(a.graphic_width, c.graphic_width);
        EXPECT_EQ(a.graphic_height, c.graphic_height);
        EXPECT_EQ(a.cursor_row, c.cursor_row);
        EXPECT_EQ(a.cursor_column, c.cursor_column);
        // A refused figure is still an answer: its bytes are consumed and must not turn up as
        // typed keys.
        EXPECT_EQ(a.typed, "");
    }
}

TEST(TerminalInput, AKeyIsWholeAndAnAnswerIsNoKey) {
    // 302 bytes without a final letter: the sequence never ends by itself, so only the length
    // limit can close it.
    const std::string long_sequence = "\x1b[" + std::string(300, '1');
    struct Case {
        const char* name;
        std::string bytes;
        bool at_end, report_awaited;
        InputKind kind;
        // Bytes the token takes; 0 while it is incomplete, so that nothing is consumed yet. Up
        // followed by x gives 3 and leaves the x.
        std::size_t length;
        int value;  // of a key
    };
    // Some bytes mean two things and a flag decides: ESC [ 1 ; 2 R is Shift-F3, or a cursor report
    // when one is awaited, and a lone ESC is incomplete until at_end says that nothing follows. A
    // broken sequence ends before the offending byte, so ESC [ 1 0x01 is a key of 3 bytes. "\xc3"
    // "A" is written in two pieces because A is a hex digit and would join the escape.
    const Case cases[] = {
        {"Up", "\x1b[Ax", false, false, InputKind::key, 3, KEY_OTHER},
        {"Up in application mode", "\x1bOA", false, false, InputKind::key, 3, KEY_OTHER},
        {"F5", "\x1b[15~", false, false, InputKind::key, 5, KEY_OTHER},
        {"Home", "\x1b[1~", false, false, InputKind::key, 4, KEY_OTHER},
        {"PgUp", "\x1b[5~", false, false, InputKind::key, 4, KEY_OTHER},
        {"Ctrl-Right", "\x1b[1;5C", false, false, InputKind::key, 6, KEY_OTHER},
        {"Alt-x", "\x1bx", false, false, InputKind::key, 2, KEY_OTHER},
        {"Alt-s is not s", "\x1bs", false, false, InputKind::key, 2, KEY_OTHER},
        {"Alt-Up", "\x1b\x1b[A", false, false, InputKind::key, 4, KEY_OTHER},
        {"Alt with UTF-8", "\x1b\xc3\xa9", false, false, InputKind::key, 3, KEY_OTHER},
        {"two-byte UTF-8", "\xc3\xa9s", false, false, InputKind::key, 2, KEY_OTHER},
        {"three-byte UTF-8", "\xe2\x82\xac", false, false, InputKind::key, 3, KEY_OTHER},
        {"plain s", "sS", false, false, InputKind::key, 1, 's'},
        {"lone Escape, more may come", "\x1b", false, false, InputKind::incomplete, 0, 0},
        {"lone Escape after a pause", "\x1b", true, false, InputKind::key, 1, 0x1b},
        {"half a key, more may come", "\x1b[1;5", false, false, InputKind::incomplete, 0, 0},
        {"half a key after a pause", "\x1b[1;5", true, false, InputKind::key, 5, KEY_OTHER},
        {"half a UTF-8 character", "\xe2\x82", false, false, InputKind::incomplete, 0, 0},
        {"broken UTF-8", "\xc3" "A", false, false, InputKind::key, 1, 0xc3},
        {"broken sequence", "\x1b[1\x01", false, false, InputKind::key, 3, KEY_OTHER},
        {"Shift-F3 when no report is due", "\x1b[1;2R", false, false, InputKind::key, 6, KEY_OTHER},
        {"a report that is due", "\x1b[1;2R", false, true, InputKind::answer, 6, 0},
        {"device attributes", "\x1b[?62;4c", false, false, InputKind::answer, 8, 0},
        {"cell size", "\x1b[6;16;8t", false, false, InputKind::answer, 9, 0},
        {"sixel limit", "\x1b[?2;0;1000;1000S", false, false, InputKind::answer, 17, 0},
        {"Shift-F4 is a key", "\x1b[1;2S", false, false, InputKind::key, 6, KEY_OTHER},
        {"kitty's answer", "\x1b_Gi=31;OK\x1b\\s", false, false, InputKind::answer, 12, 0},
        {"Alt-_ after a pause", "\x1b_G", true, false, InputKind::key, 2, KEY_OTHER},
        {"a sequence longer than any", long_sequence, false, false, InputKind::answer, LONGEST_SEQUENCE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputToken token = next_input_token(c.bytes, 0, c.at_end, c.report_awaited);
        EXPECT_EQ(token.kind, c.kind);
        EXPECT_EQ(token.length, c.length);
        // Only a key has a value; the 0 in the other rows is filler.
        if (token.kind == InputKind::key) {
            EXPECT_EQ(key_value(c.bytes, 0, token.length), c.value);
        }
    }
}

// The query reads the terminal a byte at a time through tty_take_answers: what it learns is
// what the whole answer says, and the keys among the answers are kept whole and in order.
TEST(TerminalAnswer, ReadAByteAtATimeItIsTheWholeAnswer) {
    // The third input ends in a lone ESC with no attributes reply, and the fourth starts with
    // Alt-Up, whose two ESC bytes belong to one key.
    const std::string inputs[] = {
        "\x1b[24;1R\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?2;0;1000;1000S\x1b[?62;4;22c",
        "q\x1b[A\x1b[?64;4c\xc3\xa9s",
        "\x1b[6;20;10t\x1b",
        "\x1b\x1b[Ax\x1b[?1;2c",
    };
    for (const std::string& bytes : inputs) {
        SCOPED_TRACE(bytes);
        EXPECT_TRUE(same_answer(answer_read_by_byte(bytes, true), tty_parse_answer(bytes)));
    }
    // Two readings that are wrong in the same way would still agree, so a few results are also
    // held to fixed values.
    TerminalAnswer first = tty_parse_answer(inputs[0]);
    EXPECT_TRUE(first.complete && first.sixel && first.kitty);
    EXPECT_EQ(first.cell_width, 10);
    EXPECT_EQ(first.cursor_row, 24);
    EXPECT_EQ(tty_parse_answer(inputs[1]).typed, "q\x1b[A\xc3\xa9s");
}
