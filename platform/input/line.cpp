#include "platform/input/line.h"

#include "platform/input/key_decoder.h"
#include "platform/text/utf8.h"

LineReader line_start(char* buffer, int size) { return LineReader{buffer, size, 0, false}; }

bool line_take(LineReader* line, int c) {
    if (c < 0 || c == '\n') {
        line->buffer[line->length] = '\0';
        return true;
    }
    if (line->carriage_return && line->length < line->size - 1) line->buffer[line->length++] = '\r';
    line->carriage_return = (c == '\r');
    if (!line->carriage_return && line->length < line->size - 1) line->buffer[line->length++] = static_cast<char>(c);
    return false;
}

namespace {
// A line longer than any seed is kept only this far; what the line reader stores is shorter still.
constexpr std::size_t MOST_TYPED = 4096;
}  // namespace

LineStep line_edit_key(LineEdit* line, int key, const LineControls& controls) {
    std::string& text = line->text;
    std::size_t& cursor = line->cursor;
    if (key == '\n' || key == '\r') return LineStep::ended;
    if (key == controls.end_of_input && key != 0 && text.empty()) return LineStep::end_of_input;
    if (key == controls.erase || key == 0x7f || key == '\b') {
        std::size_t from = utf8_previous(text, cursor);
        text.erase(from, cursor - from);
        cursor = from;
    } else if (key == controls.kill && key != 0) {
        text.erase(0, cursor);
        cursor = 0;
    } else if (key == KEY_LEFT || key == 0x02) {
        cursor = utf8_previous(text, cursor);
    } else if (key == KEY_RIGHT || key == 0x06) {
        cursor = utf8_next(text, cursor);
    } else if (key == KEY_HOME || key == 0x01) {
        cursor = 0;
    } else if (key == KEY_END || key == 0x05) {
        cursor = text.size();
    } else if (key == KEY_DELETE) {
        text.erase(cursor, utf8_next(text, cursor) - cursor);
    } else if ((key == '\t' || (key >= 0x20 && key < 0x100 && key != 0x7f)) && text.size() < MOST_TYPED) {
        text.insert(cursor, 1, static_cast<char>(key));
        ++cursor;
    }
    return LineStep::editing;
}

void line_insert(LineEdit* line, const std::string& character) {
    if (line->text.size() + character.size() > MOST_TYPED) return;
    line->text.insert(line->cursor, character);
    line->cursor += character.size();
}

std::size_t line_columns(const std::string& text, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < text.size(); ++i)
        if (!utf8_continues(static_cast<unsigned char>(text[i]))) ++n;
    return n;
}
