#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/files.h"

namespace {
// Everything here is read by the handler, so it stays plain bytes and flags.
termios saved_settings;
volatile sig_atomic_t settings_descriptor = -1;
volatile sig_atomic_t cursor_descriptor = -1;
volatile sig_atomic_t screen_descriptor = -1;

// ST first: a signal may cut a sixel or kitty image short, and the terminal would take
// what follows for image data.
constexpr char LEAVE_ALTERNATE_SCREEN[] = "\x1b\\\x1b[0m\x1b[?1049l";
constexpr char SHOW_CURSOR[] = "\x1b[?25h";

void put(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(descriptor, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void put_everything_back() {
    if (screen_descriptor >= 0) put(screen_descriptor, LEAVE_ALTERNATE_SCREEN, sizeof LEAVE_ALTERNATE_SCREEN - 1);
    if (cursor_descriptor >= 0) put(cursor_descriptor, SHOW_CURSOR, sizeof SHOW_CURSOR - 1);
    if (settings_descriptor >= 0) tcsetattr(settings_descriptor, TCSANOW, &saved_settings);
    screen_descriptor = -1;
    cursor_descriptor = -1;
    settings_descriptor = -1;
    file_emergency_cleanup();
}

void on_signal(int signal_number) {
    put_everything_back();
    _exit(128 + signal_number);
}

// A library may end the process itself: Xlib exits when the desktop goes away. After a
// normal run there is nothing left to put back.
void on_exit() { put_everything_back(); }
}  // namespace

void signals_keep_terminal_settings(int descriptor, const termios* settings) {
    // The handler must never see half a copy.
    settings_descriptor = -1;
    if (settings == nullptr) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(&saved_settings, settings, sizeof saved_settings);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_descriptor = descriptor;
}

void signals_keep_cursor_hidden(int descriptor, bool hidden) { cursor_descriptor = hidden ? descriptor : -1; }

void signals_keep_alternate_screen(int descriptor, bool active) { screen_descriptor = active ? descriptor : -1; }

void signals_install() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::atexit(on_exit);
    struct sigaction action {};
    action.sa_handler = on_signal;
    // One clean-up at a time: a second signal waits until the first has ended the process.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
