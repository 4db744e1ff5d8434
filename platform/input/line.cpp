#include "platform/input/line.h"

#include "platform/input/character_width.h"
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

// A unit is a byte that does not continue a character, with the continuation bytes after it
// (utf8_next, utf8_previous): a whole character, or the broken piece a terminal sent.
std::size_t unit_end(const std::string& text, std::size_t at) { return utf8_next(text, at); }
std::size_t unit_start_before(const std::string& text, std::size_t at) { return utf8_previous(text, at); }

// What a unit is: a code point, or none when its bytes are no UTF-8.
constexpr char32_t NO_CHARACTER = 0xFFFFFFFF;
char32_t code_point(const std::string& text, std::size_t from, std::size_t to) {
    const auto lead = static_cast<unsigned char>(text[from]);
    if (lead < 0x80) return to - from == 1 ? lead : NO_CHARACTER;
    std::uint32_t c = 0;
    const std::size_t length = utf8_character_length(text, from, &c);
    return length != 0 && length == to - from ? static_cast<char32_t>(c) : NO_CHARACTER;
}

bool control(char32_t c) { return c < 0x20 || c == 0x7f; }
bool shown_as_replacement(char32_t c) { return c == NO_CHARACTER || (c >= 0x80 && c < 0xa0); }

std::size_t unit_columns(const std::string& text, std::size_t from, std::size_t to) {
    const char32_t c = code_point(text, from, to);
    if (shown_as_replacement(c)) return 1;
    if (control(c)) return 2;
    return static_cast<std::size_t>(character_columns(c));
}

// A character as the screen shows it: a unit and the units drawn over it.
std::size_t character_after(const std::string& text, std::size_t at) {
    at = unit_end(text, at);
    for (std::size_t next = unit_end(text, at); at < text.size() && unit_columns(text, at, next) == 0; next = unit_end(text, at))
        at = next;
    return at;
}

std::size_t character_before(const std::string& text, std::size_t at) {
    for (;;) {
        std::size_t from = unit_start_before(text, at);
        if (from == 0 || unit_columns(text, from, at) != 0) return from;
        at = from;
    }
}
}  // namespace

LineStep line_edit_key(LineEdit* line, int key, const LineControls& controls) {
    std::string& text = line->text;
    std::size_t& cursor = line->cursor;
    if (key == '\n' || key == '\r') return LineStep::ended;
    if (key == 0) return LineStep::editing;
    if (key == controls.end_of_input && text.empty()) return LineStep::end_of_input;
    if (key == controls.erase || key == 0x7f || key == '\b') {
        std::size_t from = character_before(text, cursor);
        text.erase(from, cursor - from);
        cursor = from;
    } else if (key == controls.kill) {
        text.erase(0, cursor);
        cursor = 0;
    } else if (key == KEY_LEFT || key == KEY_CTRL_B) {
        cursor = character_before(text, cursor);
    } else if (key == KEY_RIGHT || key == KEY_CTRL_F) {
        cursor = character_after(text, cursor);
    } else if (key == KEY_HOME || key == KEY_CTRL_A) {
        cursor = 0;
    } else if (key == KEY_END || key == KEY_CTRL_E) {
        cursor = text.size();
    } else if (key == KEY_DELETE) {
        text.erase(cursor, character_after(text, cursor) - cursor);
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
    if (to > text.size()) to = text.size();
    for (std::size_t at = from; at < to;) {
        std::size_t end = unit_end(text, at);
        n += unit_columns(text, at, end);
        at = end;
    }
    return n;
}

void line_shown(const std::string& text, std::size_t from, std::size_t to, std::string* out) {
    if (to > text.size()) to = text.size();
    for (std::size_t at = from; at < to;) {
        std::size_t end = unit_end(text, at);
        const char32_t c = code_point(text, at, end);
        if (shown_as_replacement(c)) {
            out->append("\xef\xbf\xbd");
        } else if (control(c)) {
            out->push_back('^');
            out->push_back(static_cast<char>(c ^ 0x40));
        } else {
            out->append(text, at, end - at);
        }
        at = end;
    }
}

LineView line_view(const LineEdit& line, std::size_t first, std::size_t room) {
    const std::string& text = line.text;
    if (room == 0) room = 1;
    if (first > line.cursor) first = line.cursor;
    // A mark typed where the view began belongs to the character before it.
    if (first < line.cursor) first = character_before(text, character_after(text, first));
    // The cursor stays inside the room: the view starts as late as it must, and no later than
    // leaves room before the cursor empty while there is more line to show there.
    std::size_t column = line_columns(text, first, line.cursor);
    while (first < line.cursor && column >= room) {
        std::size_t next = character_after(text, first);
        column -= line_columns(text, first, next);
        first = next;
    }
    while (first > 0) {
        std::size_t before = character_before(text, first);
        std::size_t wider = column + line_columns(text, before, first);
        if (wider >= room) break;
        first = before;
        column = wider;
    }
    std::size_t last = first, shown = 0;
    while (last < text.size()) {
        std::size_t next = character_after(text, last);
        std::size_t more = line_columns(text, last, next);
        if (shown + more > room) break;
        shown += more;
        last = next;
    }
    return LineView{first, last, column};
}
