// What comes from a terminal, told apart: whole keys (a CSI or SS3 sequence, an Alt key, a
// UTF-8 character) and the answers to the program's questions. No system calls here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The figures a terminal may report and still be believed; anything else is ignored and the
// defaults hold.
constexpr int MIN_CELL_PIXELS = 2;
constexpr int MAX_CELL_WIDTH = 256;
constexpr int MAX_CELL_HEIGHT = 512;
constexpr int MAX_GRAPHIC_PIXELS = 16384;
constexpr int MAX_CURSOR_PLACE = 254;  // rows and columns counted from 1
constexpr int MAX_COLUMNS = 2000;
constexpr int MAX_ROWS = 1000;
// Whether a figure lies from LOW to HIGH, both included: how every figure above is held to them.
constexpr bool within(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }
// A parameter is read only this far; longer digit strings are out of range anyway.
constexpr int PARAMETER_CEILING = 1'000'000;
// A sequence longer than this is no key and no answer the program asked for.
constexpr std::size_t LONGEST_SEQUENCE = 256;
constexpr std::size_t LONGEST_STRING_ANSWER = 4096;

// What the terminal answered, and the keys that came in among the answers.
struct TerminalAnswer {
    bool complete = false;        // the device attributes (DA1) arrived: nothing more is due
    bool sixel = false;           // attribute 4 in DA1
    bool kitty = false;           // the kitty graphics query was answered
    int cell_width = 0;           // pixels, from CSI 6 ; height ; width t; 0 when not told
    int cell_height = 0;
    int graphic_width = 0;        // the sixel limit, from CSI ? 2 ; 0 ; width ; height S
    int graphic_height = 0;
    bool graphic_refused = false; // the sixel-limit question got an error status (mlterm's answer)
    int cursor_row = 0;           // from CSI row ; column R, counted from 1; 0 when not told
    int cursor_column = 0;
    std::string typed;            // keys typed while the answers came, whole and in order
};

enum class InputKind { incomplete, key, answer };
struct InputToken {
    InputKind kind;
    std::size_t length;  // bytes from the start; 0 only when incomplete
};

// The first key or answer in BYTES from START (START < size). AT_END: nothing more is coming
// (the terminal paused), so an unfinished sequence is the key its first bytes make.
// REPORT_AWAITED: a cursor position report is due, so CSI row ; column R is that answer and
// not a function key with modifiers.
InputToken next_input_token(const std::string& bytes, std::size_t start, bool at_end, bool report_awaited);

// Adds what one answer token says to ANSWER; figures out of bounds are dropped.
void read_answer(const std::string& bytes, std::size_t start, std::size_t length, TerminalAnswer* answer);

// Whole keys and answers off the front of BYTES as they complete: answers read into ANSWER,
// keys appended to its typed. Returns how many bytes were taken; the rest is a key or an answer
// still coming. REPORT_AWAITED as for next_input_token, until the device attributes arrive.
// The query reads the terminal's answers with this, a chunk at a time.
std::size_t tty_take_answers(const std::string& bytes, bool report_awaited, TerminalAnswer* answer);
// BYTES taken as a whole: answers read, keys (and an unfinished tail) kept in typed.
TerminalAnswer tty_parse_answer(const std::string& bytes, bool report_awaited = true);

// What a whole key means to the program: the byte itself for a key of one byte, KEY_OTHER
// for any longer key.
constexpr int KEY_OTHER = 0x100;
int key_value(const std::string& bytes, std::size_t start, std::size_t length);

// The keys that edit a line, named above the byte range; any other longer key is KEY_OTHER.
// A key of one byte is that byte.
constexpr int KEY_LEFT = 0x101;
constexpr int KEY_RIGHT = 0x102;
constexpr int KEY_HOME = 0x103;
constexpr int KEY_END = 0x104;
constexpr int KEY_DELETE = 0x105;
// The same moves on the control keys, as shells take them: Home, Left, End, Right.
constexpr int KEY_CTRL_A = 0x01;
constexpr int KEY_CTRL_B = 0x02;
constexpr int KEY_CTRL_E = 0x05;
constexpr int KEY_CTRL_F = 0x06;
int line_key_value(const std::string& bytes, std::size_t start, std::size_t length);
