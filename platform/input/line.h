// The seed line, taken byte by byte from wherever the console reads it.
#pragma once
#include <cstddef>
#include <string>

// Keeps at most SIZE - 1 bytes and a zero; the rest of a long line is dropped. A "\r" counts
// only when a byte other than the line end follows it.
struct LineReader {
    char* buffer;
    int size;
    int length;
    bool carriage_return;
};

LineReader line_start(char* buffer, int size);
// Takes byte C, or -1 at the end of input. True when the line has ended; it is then terminated.
bool line_take(LineReader* line, int c);

// The seed line being typed at a terminal: the bytes so far and the cursor among them, moved
// and edited by whole characters as the screen shows them (a character with the combining
// marks over it).
struct LineEdit {
    std::string text;
    std::size_t cursor = 0;
};
// The terminal's own editing characters (from its settings), -1 where it has none.
struct LineControls {
    int erase;
    int kill;
    int end_of_input;
};
enum class LineStep { editing, ended, end_of_input };
// KEY as line_key_value gives it; keys that neither edit nor end the line are dropped. NUL
// never edits, whatever the settings say.
LineStep line_edit_key(LineEdit* line, int key, const LineControls& controls);
// A whole character of more than one byte, typed at the cursor.
void line_insert(LineEdit* line, const std::string& character);

// How the line is shown: a tab and other control characters as ^I and the like, a byte that is
// no UTF-8 and a C1 control as U+FFFD, every other character as it is.
// The columns the bytes from FROM to TO take on the screen, shown so.
std::size_t line_columns(const std::string& text, std::size_t from, std::size_t to);
// The bytes from FROM to TO as they are shown, appended to OUT.
void line_shown(const std::string& text, std::size_t from, std::size_t to, std::string* out);
// The part of the line shown in ROOM columns: from FIRST to LAST, the cursor COLUMN columns
// after FIRST and always inside the room. FIRST is where the last view began: the line scrolls
// sideways only as far as the cursor needs, and back when the line before the cursor shrinks.
struct LineView {
    std::size_t first, last, column;
};
LineView line_view(const LineEdit& line, std::size_t first, std::size_t room);
