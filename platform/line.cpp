#include "platform/line.h"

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
