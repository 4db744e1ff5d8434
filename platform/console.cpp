#include "platform/console.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/display.h"

namespace {
int input_fd = 0;
int output_fd = 1;
// Asked once per descriptor: the spinner asks on every advance.
int output_terminal = -1;

void write_bytes(const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(output_fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // the console is gone; nothing useful can be done
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// One byte, or -1 at end of input.
int read_byte() {
    unsigned char c;
    for (;;) {
        ssize_t n = read(input_fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}
}  // namespace

void console_use_descriptors(int input, int output) {
    if (input >= 0) input_fd = input;
    if (output >= 0) output_fd = output;
    output_terminal = -1;
}

int console_input_descriptor() { return input_fd; }
int console_output_descriptor() { return output_fd; }

void console_write(const char* text) { write_bytes(text, std::strlen(text)); }

void console_put_char(char c) { write_bytes(&c, 1); }

bool console_output_is_terminal() {
    if (output_terminal < 0) output_terminal = isatty(output_fd) == 1 ? 1 : 0;
    return output_terminal == 1;
}

int console_read_line(char* buffer, int size) {
    int length = 0;
    bool carriage_return = false;
    for (;;) {
        int c = read_byte();
        if (c < 0 || c == '\n') break;
        // A "\r" counts only if it is the last byte before the line end.
        if (carriage_return && length < size - 1) buffer[length++] = '\r';
        carriage_return = (c == '\r');
        if (carriage_return) continue;
        if (length < size - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return length;
}

int console_read_byte_raw() {
    if (isatty(input_fd) != 1) return read_byte();
    termios saved;
    if (tcgetattr(input_fd, &saved) != 0) return read_byte();
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd, TCSANOW, &raw);
    int c = read_byte();
    tcsetattr(input_fd, TCSANOW, &saved);
    return c;
}

int console_read_key() {
    int c = display_wait_key();
    return c < 0 ? 0 : c;
}

void console_discard_input() {
    // No read-ahead is ever done, so the program holds nothing to discard.
}

void console_clear_screen() {
    if (console_output_is_terminal()) console_write("\x1b[H\x1b[2J");
}
