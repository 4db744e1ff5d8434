// The terminal's answer read as the query reads it, a byte at a time, for the tables and the
// fuzzer to hold against the answer read whole.
#pragma once
#include <string>

#include "platform/input/key_decoder.h"

inline TerminalAnswer answer_read_by_byte(const std::string& bytes, bool report_awaited) {
    TerminalAnswer answer;
    std::string reply;
    for (char c : bytes) {
        reply.push_back(c);
        reply.erase(0, tty_take_answers(reply, report_awaited, &answer));
    }
    answer.typed += reply;
    return answer;
}

inline bool same_answer(const TerminalAnswer& a, const TerminalAnswer& b) {
    return a.complete == b.complete && a.sixel == b.sixel && a.kitty == b.kitty && a.cell_width == b.cell_width &&
           a.cell_height == b.cell_height && a.graphic_width == b.graphic_width &&
           a.graphic_height == b.graphic_height && a.cursor_row == b.cursor_row &&
           a.cursor_column == b.cursor_column && a.typed == b.typed;
}
