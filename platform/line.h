// The seed line, taken byte by byte from wherever the console reads it.
#pragma once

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
