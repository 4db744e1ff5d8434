// The seed line's editing and its view, without a terminal: characters as the screen shows
// them, and the part of a long line that fits.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/character_width.h"
#include "platform/input/key_decoder.h"
#include "platform/input/line.h"

namespace {
const std::string WIDE = "\xe6\x97\xa5", ACCENT = "\xcc\x81", EMOJI = "\xf0\x9f\x98\x80";
const LineControls NO_CONTROLS{-1, -1, -1};
}  // namespace

TEST(LineShown, EachCharacterTakesTheColumnsTheTerminalGivesIt) {
    struct Case {
        const char* name;
        std::string text, shown;
        std::size_t columns;
    } cases[] = {
        {"ASCII", "hello", "hello", 5},
        {"a wide character", WIDE, WIDE, 2},
        {"a character and its combining mark", "e" + ACCENT, "e" + ACCENT, 1},
        {"an emoji", EMOJI, EMOJI, 2},
        {"a tab", "a\tb", "a^Ib", 4},
        {"a byte that is no UTF-8", "a\xff" "b", "a\xef\xbf\xbd" "b", 3},
        {"a character broken off", "\xe6\x97" "b", "\xef\xbf\xbd" "b", 2},
        {"an overlong encoding", "\xc0\xaf", "\xef\xbf\xbd", 1},
        {"a C1 control", "\xc2\x9b" "1m", "\xef\xbf\xbd" "1m", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown;
        line_shown(c.text, 0, c.text.size(), &shown);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(line_columns(c.text, 0, c.text.size()), c.columns);
    }
    EXPECT_EQ(character_columns(U'A'), 1);
    EXPECT_EQ(character_columns(U'\u3042'), 2);   // hiragana
    EXPECT_EQ(character_columns(U'\uff21'), 2);   // full-width A
    EXPECT_EQ(character_columns(U'\uac00'), 2);   // Hangul
    EXPECT_EQ(character_columns(U'\u200b'), 0);   // zero-width space
    EXPECT_EQ(character_columns(U'\U00020000'), 2);
    EXPECT_EQ(character_columns(U'\u00e9'), 1);
}

TEST(LineEdit, TheCursorNeverStandsBetweenACharacterAndItsMarks) {
    LineEdit line;
    line_insert(&line, "a");
    line_insert(&line, "e");
    line_insert(&line, ACCENT);
    line_edit_key(&line, KEY_LEFT, NO_CONTROLS);
    EXPECT_EQ(line.cursor, 1u);
    line_edit_key(&line, KEY_RIGHT, NO_CONTROLS);
    EXPECT_EQ(line.cursor, line.text.size());
    line_edit_key(&line, 0x7f, NO_CONTROLS);
    EXPECT_EQ(line.text, "a") << "the mark was left without its character";
    line_edit_key(&line, KEY_CTRL_A, NO_CONTROLS);
    line_edit_key(&line, 0, LineControls{0, 0, 0});
    EXPECT_EQ(line.text, "a") << "NUL edited the line";
}

TEST(LineView, ALongLineScrollsByWholeCharactersAndTheCursorStaysInTheRoom) {
    LineEdit line;
    for (int k = 0; k < 30; ++k) line_insert(&line, WIDE);
    LineView view = line_view(line, 0, 53);
    EXPECT_EQ(line_columns(line.text, view.first, view.last), 52u);
    EXPECT_EQ(view.column, 52u);
    EXPECT_EQ(view.first % WIDE.size(), 0u);
    // Home shows the line from its start, as far as it fits.
    line.cursor = 0;
    view = line_view(line, view.first, 53);
    EXPECT_EQ(view.first, 0u);
    EXPECT_EQ(view.column, 0u);
    EXPECT_EQ(line_columns(line.text, view.first, view.last), 52u);
    // Erased back to a few characters, the line is seen whole again.
    line.cursor = line.text.size();
    view = line_view(line, 0, 53);
    line.text.erase(0, line.text.size() - 3 * WIDE.size());
    line.cursor = line.text.size();
    view = line_view(line, view.first > line.cursor ? line.cursor : view.first, 53);
    EXPECT_EQ(view.first, 0u);
    EXPECT_EQ(view.column, 6u);
    // A room narrower than a character shows nothing rather than too much.
    line.cursor = line.text.size();
    view = line_view(line, 0, 1);
    EXPECT_EQ(view.first, view.last);
    EXPECT_EQ(view.column, 0u);
}
