#include "platform/input/key_decoder.h"

#include "platform/text/utf8.h"

namespace {
constexpr char ESC = '\x1b';

unsigned char at(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

InputToken key(std::size_t length) { return {InputKind::key, length}; }
InputToken answer(std::size_t length) { return {InputKind::answer, length}; }
constexpr InputToken INCOMPLETE{InputKind::incomplete, 0};

// A UTF-8 character from START: its length, or the bytes it has so far when it breaks off.
InputToken utf8_character(const std::string& bytes, std::size_t start, bool at_end) {
    const std::size_t length = utf8_claimed_length(at(bytes, start));
    for (std::size_t k = 1; k < length; ++k) {
        if (start + k >= bytes.size()) return at_end ? key(k) : INCOMPLETE;
        if (!utf8_continues(at(bytes, start + k))) return key(k);
    }
    return key(length);
}

// What a finished control sequence is: only the reports a terminal sends back are answers;
// no key ends in 't', and the others carry a private marker no key has.
bool csi_is_answer(const std::string& bytes, std::size_t start, std::size_t final_at, bool report_awaited) {
    char marker = final_at > start + 2 ? bytes[start + 2] : '\0';
    bool is_private = marker == '?' || marker == '>' || marker == '=';
    char intermediate = bytes[final_at - 1];
    switch (bytes[final_at]) {
        case 't': return true;
        case 'c': return is_private;
        case 'S': return marker == '?';
        case 'u': return marker == '?';
        case 'n': return true;
        case 'y': return intermediate == '$';
        case 'R': return is_private || report_awaited;
        default: return false;
    }
}

// ESC [ parameters intermediates final, from START.
InputToken control_sequence(const std::string& bytes, std::size_t start, bool at_end, bool report_awaited) {
    std::size_t i = start + 2;
    for (; i < bytes.size(); ++i) {
        unsigned char c = at(bytes, i);
        if (c >= 0x40 && c <= 0x7e) {
            std::size_t length = i + 1 - start;
            return csi_is_answer(bytes, start, i, report_awaited) ? answer(length) : key(length);
        }
        // Neither a parameter nor an intermediate byte: the sequence ends broken before it.
        if (c < 0x20 || c > 0x3f) return key(i - start);
        if (i + 1 - start >= LONGEST_SEQUENCE) return answer(i + 1 - start);
    }
    return at_end ? key(i - start) : INCOMPLETE;
}

// A string sequence (APC, DCS, OSC) up to its terminator, ESC \ (or BEL after OSC).
InputToken string_sequence(const std::string& bytes, std::size_t start, bool at_end) {
    bool bell_ends = bytes[start + 1] == ']';
    std::size_t i = start + 2;
    for (; i < bytes.size(); ++i) {
        if (bell_ends && bytes[i] == '\a') return answer(i + 1 - start);
        if (bytes[i] == ESC && i + 1 < bytes.size() && bytes[i + 1] == '\\') return answer(i + 2 - start);
        if (i + 1 - start >= LONGEST_STRING_ANSWER) return answer(i + 1 - start);
    }
    // A terminal sends its answer in one piece; a pause inside it is a person typing Alt+_ .
    return at_end ? key(2) : INCOMPLETE;
}

// ESC O final: the keypad and function keys in application mode.
InputToken single_shift(const std::string& bytes, std::size_t start, bool at_end) {
    if (start + 2 >= bytes.size()) return at_end ? key(2) : INCOMPLETE;
    unsigned char c = at(bytes, start + 2);
    return key(c >= 0x40 && c <= 0x7e ? 3 : 2);
}

// Numbers of a control sequence's parameters, after any private marker; each saturates.
int parameters(const std::string& bytes, std::size_t from, std::size_t to, int* numbers, int capacity) {
    if (from < to && (bytes[from] == '?' || bytes[from] == '>' || bytes[from] == '=')) ++from;
    int count = 0;
    long value = 0;
    bool any = false;
    for (std::size_t i = from; i < to; ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > PARAMETER_CEILING) value = PARAMETER_CEILING;
            any = true;
        } else if (c == ';' || c == ':') {
            if (count < capacity) numbers[count++] = static_cast<int>(value);
            value = 0;
            any = true;
        } else {
            break;  // an intermediate byte ends the parameters
        }
    }
    if (any && count < capacity) numbers[count++] = static_cast<int>(value);
    return count;
}
}  // namespace

InputToken next_input_token(const std::string& bytes, std::size_t start, bool at_end, bool report_awaited) {
    if (at(bytes, start) != ESC) return utf8_character(bytes, start, at_end);
    if (start + 1 >= bytes.size()) return at_end ? key(1) : INCOMPLETE;
    char second = bytes[start + 1];
    switch (second) {
        case '[': return control_sequence(bytes, start, at_end, report_awaited);
        case 'O': return single_shift(bytes, start, at_end);
        case '_':
        case 'P':
        case ']': return string_sequence(bytes, start, at_end);
        case ESC: {
            // Alt with a key that is a sequence itself, as some terminals send Alt+Up.
            if (start + 2 >= bytes.size()) return at_end ? key(1) : INCOMPLETE;
            char third = bytes[start + 2];
            if (third != '[' && third != 'O') return key(1);
            InputToken inner = third == '[' ? control_sequence(bytes, start + 1, at_end, false)
                                            : single_shift(bytes, start + 1, at_end);
            if (inner.kind == InputKind::incomplete) return inner;
            return key(inner.length + 1);
        }
        default: {
            // Alt with a character: ESC and the whole character.
            InputToken character = utf8_character(bytes, start + 1, at_end);
            if (character.kind == InputKind::incomplete) return character;
            return key(character.length + 1);
        }
    }
}

void read_answer(const std::string& bytes, std::size_t start, std::size_t length, TerminalAnswer* answer) {
    if (length < 3 || start + length > bytes.size() || bytes[start] != ESC) return;
    if (bytes[start + 1] == '_') {
        if (bytes[start + 2] == 'G') answer->kitty = true;
        return;
    }
    if (bytes[start + 1] != '[') return;
    const std::size_t final_at = start + length - 1;
    const char final = bytes[final_at];
    const char marker = bytes[start + 2];
    int numbers[16];
    const int count = parameters(bytes, start + 2, final_at, numbers, 16);
    if (final == 'c' && marker == '?') {
        answer->complete = true;
        // The first number is the terminal's class; the attributes follow.
        for (int k = 1; k < count; ++k) answer->sixel = answer->sixel || numbers[k] == 4;
    } else if (final == 't' && count == 3 && numbers[0] == 6) {
        if (within(numbers[1], MIN_CELL_PIXELS, MAX_CELL_HEIGHT) && within(numbers[2], MIN_CELL_PIXELS, MAX_CELL_WIDTH)) {
            answer->cell_height = numbers[1];
            answer->cell_width = numbers[2];
        }
    } else if (final == 'S' && marker == '?' && count == 4 && numbers[0] == 2 && numbers[1] == 0) {
        if (within(numbers[2], 1, MAX_GRAPHIC_PIXELS) && within(numbers[3], 1, MAX_GRAPHIC_PIXELS)) {
            answer->graphic_width = numbers[2];
            answer->graphic_height = numbers[3];
        }
    } else if (final == 'S' && marker == '?' && count >= 2 && numbers[1] != 0) {
        answer->graphic_refused = true;
    } else if (final == 'R' && count >= 2) {
        if (within(numbers[0], 1, MAX_CURSOR_PLACE) && within(numbers[1], 1, MAX_CURSOR_PLACE)) {
            answer->cursor_row = numbers[0];
            answer->cursor_column = numbers[1];
        }
    }
}

std::size_t tty_take_answers(const std::string& bytes, bool report_awaited, TerminalAnswer* answer) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        InputToken token = next_input_token(bytes, i, false, report_awaited && !answer->complete);
        if (token.kind == InputKind::incomplete) break;
        if (token.kind == InputKind::key) answer->typed.append(bytes, i, token.length);
        else read_answer(bytes, i, token.length, answer);
        i += token.length;
    }
    return i;
}

TerminalAnswer tty_parse_answer(const std::string& bytes, bool report_awaited) {
    TerminalAnswer result;
    std::size_t taken = tty_take_answers(bytes, report_awaited, &result);
    result.typed.append(bytes, taken, std::string::npos);
    return result;
}

int key_value(const std::string& bytes, std::size_t start, std::size_t length) {
    return length == 1 ? at(bytes, start) : KEY_OTHER;
}

int line_key_value(const std::string& bytes, std::size_t start, std::size_t length) {
    if (length < 3 || start + length > bytes.size() || bytes[start] != ESC) return key_value(bytes, start, length);
    const char kind = bytes[start + 1];
    const char final = bytes[start + length - 1];
    if (kind == 'O' && length == 3) {
        switch (final) {
            case 'C': return KEY_RIGHT;
            case 'D': return KEY_LEFT;
            case 'H': return KEY_HOME;
            case 'F': return KEY_END;
            default: return KEY_OTHER;
        }
    }
    if (kind != '[') return KEY_OTHER;
    // Modifiers (CSI 1 ; 5 D) leave the key what it is; a private marker makes it something else.
    const char first = bytes[start + 2];
    if (first == '?' || first == '>' || first == '=' || first == '<') return KEY_OTHER;
    int numbers[4];
    const int count = parameters(bytes, start + 2, start + length - 1, numbers, 4);
    switch (final) {
        case 'C': return KEY_RIGHT;
        case 'D': return KEY_LEFT;
        case 'H': return KEY_HOME;
        case 'F': return KEY_END;
        case '~':
            if (count < 1) return KEY_OTHER;
            if (numbers[0] == 1 || numbers[0] == 7) return KEY_HOME;
            if (numbers[0] == 4 || numbers[0] == 8) return KEY_END;
            if (numbers[0] == 3) return KEY_DELETE;
            return KEY_OTHER;
        default: return KEY_OTHER;
    }
}
