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
// and edited by whole UTF-8 characters.
struct LineEdit {
    std::string text;
    std::size_t cursor = 0;
};
// The terminal's own editing characters (from its settings), 0 where it has none.
struct LineControls {
    int erase;
    int kill;
    int end_of_input;
};
enum class LineStep { editing, ended, end_of_input };
// KEY as line_key_value gives it; keys that neither edit nor end the line are dropped.
LineStep line_edit_key(LineEdit* line, int key, const LineControls& controls);
// A whole character of more than one byte, typed at the cursor.
void line_insert(LineEdit* line, const std::string& character);
// The columns the bytes from FROM to TO take on the screen (one a character).
std::size_t line_columns(const std::string& text, std::size_t from, std::size_t to);
