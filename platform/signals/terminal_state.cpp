#include "platform/signals/terminal_state.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/write_all.h"

namespace {
// Read by signal handlers: plain bytes and flags only.
termios found_settings;
termios held_settings;
volatile sig_atomic_t settings_descriptor = -1;
volatile sig_atomic_t cursor_descriptor = -1;
volatile sig_atomic_t screen_descriptor = -1;
volatile sig_atomic_t line_descriptor = -1;
volatile sig_atomic_t input_descriptor = -1;
volatile sig_atomic_t given_back = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t kitty_images = 0;

// CAN and ST first: a signal may cut a sixel or kitty image short, and the terminal would take
// what follows for image data. CAN ends any sequence, ST the string ones on terminals that
// ignore CAN inside them.
#define WENDRIL_CANCEL_IMAGE "\x18\x1b\\"
#define WENDRIL_LEAVE_SCREEN "\x1b[0m\x1b[?1049l"
constexpr char LEAVE_ALTERNATE_SCREEN[] = WENDRIL_CANCEL_IMAGE WENDRIL_LEAVE_SCREEN;
constexpr char LEAVE_ALTERNATE_SCREEN_OF_KITTY[] =
    WENDRIL_CANCEL_IMAGE TERMINAL_STATE_KITTY_DELETE WENDRIL_LEAVE_SCREEN;

// signal-safe
const char* leave_sequence(std::size_t* length) {
    if (kitty_images) {
        *length = sizeof LEAVE_ALTERNATE_SCREEN_OF_KITTY - 1;
        return LEAVE_ALTERNATE_SCREEN_OF_KITTY;
    }
    *length = sizeof LEAVE_ALTERNATE_SCREEN - 1;
    return LEAVE_ALTERNATE_SCREEN;
}
constexpr char ENTER_ALTERNATE_SCREEN[] = "\x1b[?1049h";
constexpr char SHOW_CURSOR[] = "\x1b[?25h";
constexpr char HIDE_CURSOR[] = "\x1b[?25l";
constexpr char NEXT_LINE[] = "\r\n";

// signal-safe
void put(int descriptor, const char* bytes, std::size_t length) {
    write_all(descriptor, bytes, length);
}

// An ending waits this long at most for a terminal that has stopped reading (Ctrl-S, a stalled
// link, a paused emulator), half of it before the picture still queued for it is dropped.
constexpr long ENDING_WRITES_MS = 200;

// signal-safe
long milliseconds_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

// Async-signal-safe: BYTES without blocking, waiting for room until DEADLINE (milliseconds_now's
// clock); true when every byte went out. The descriptor's file description is the shell's too:
// it is non-blocking only for these writes.
// signal-safe
bool put_until(int descriptor, const char* bytes, std::size_t length, long deadline) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return false;
    const bool blocking = (flags & O_NONBLOCK) == 0;
    if (blocking && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = write(descriptor, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        const long left = deadline - milliseconds_now();
        if (left <= 0) break;
        pollfd room{descriptor, POLLOUT, 0};
        poll(&room, 1, static_cast<int>(left));
    }
    if (blocking) fcntl(descriptor, F_SETFL, flags);
    return done == length;
}

// How a give-back writes: a stop's bytes whole, an ending's without blocking, from START on.
struct Sending {
    bool ending;
    long start;
};

// signal-safe
void send(int descriptor, const char* bytes, std::size_t length, const Sending& how) {
    if (how.ending) put_until(descriptor, bytes, length, how.start + ENDING_WRITES_MS);
    else put(descriptor, bytes, length);
}

// When the terminal takes nothing at an ending, the bytes still queued for it go (the picture's,
// which leaving the screen wipes anyway), so that the way out is what it reads when it reads again.
// signal-safe
void leave_alternate_screen(int descriptor, const Sending& how) {
    std::size_t length = 0;
    const char* leave = leave_sequence(&length);
    if (!how.ending) {
        put(descriptor, leave, length);
        return;
    }
    if (put_until(descriptor, leave, length, how.start + ENDING_WRITES_MS / 2)) return;
    tcflush(descriptor, TCOFLUSH);
    put_until(descriptor, leave, length, how.start + ENDING_WRITES_MS);
}

// signal-safe
int any_descriptor() {
    if (settings_descriptor >= 0) return settings_descriptor;
    if (screen_descriptor >= 0) return screen_descriptor;
    if (cursor_descriptor >= 0) return cursor_descriptor;
    return line_descriptor;
}
}  // namespace

// signal-safe
bool terminal_state_in_foreground(int descriptor) {
    pid_t group = tcgetpgrp(descriptor);
    return group == -1 || group == getpgrp();
}

void terminal_state_keep_settings(int descriptor, const termios* found, const termios* held) {
    // A handler must never see half a copy.
    settings_descriptor = -1;
    if (found == nullptr || held == nullptr) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(&found_settings, found, sizeof found_settings);
    std::memcpy(&held_settings, held, sizeof held_settings);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_descriptor = descriptor;
}

void terminal_state_keep_cursor_hidden(int descriptor, bool hidden) { cursor_descriptor = hidden ? descriptor : -1; }

void terminal_state_keep_alternate_screen(int descriptor, bool active) { screen_descriptor = active ? descriptor : -1; }

void terminal_state_keep_kitty_images(bool kept) { kitty_images = kept ? 1 : 0; }

void terminal_state_keep_mid_line(int descriptor, bool mid_line) { line_descriptor = mid_line ? descriptor : -1; }

void terminal_state_keep_input(int descriptor) { input_descriptor = descriptor; }

// signal-safe
void terminal_state_drop_typed() {
    if (input_descriptor >= 0 && terminal_state_in_foreground(input_descriptor)) tcflush(input_descriptor, TCIFLUSH);
}

// signal-safe
void terminal_state_give_back(bool for_good) {
    int any = any_descriptor();
    if (!given_back && any >= 0 && terminal_state_in_foreground(any)) {
        // An ending's writes do not wait for a terminal that has stopped reading: the process
        // is gone a moment later.
        const Sending how{for_good, for_good ? milliseconds_now() : 0};
        if (screen_descriptor >= 0) leave_alternate_screen(screen_descriptor, how);
        else if (line_descriptor >= 0) send(line_descriptor, NEXT_LINE, sizeof NEXT_LINE - 1, how);
        if (cursor_descriptor >= 0) send(cursor_descriptor, SHOW_CURSOR, sizeof SHOW_CURSOR - 1, how);
        if (settings_descriptor >= 0) tcsetattr(settings_descriptor, TCSANOW, &found_settings);
        line_descriptor = -1;
        given_back = 1;
    }
    if (for_good) {
        screen_descriptor = -1;
        cursor_descriptor = -1;
        settings_descriptor = -1;
        line_descriptor = -1;
    }
}

namespace {
// signal-safe
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// SIGTTOU held off: from the background the terminal then takes writes and settings instead
// of stopping the writer.
// signal-safe
void hold_background_stops(sigset_t* before) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTTOU);
    sigaddset(&stops, SIGTTIN);
    sigaddset(&stops, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stops, before);
}
}  // namespace

// signal-safe
void terminal_state_give_back_for_stop() {
    sigset_t before;
    hold_background_stops(&before);
    if (!given_back && any_descriptor() >= 0) {
        std::size_t length = 0;
        const char* leave = leave_sequence(&length);
        if (screen_descriptor >= 0) put(screen_descriptor, leave, length);
        else if (line_descriptor >= 0) put(line_descriptor, NEXT_LINE, sizeof NEXT_LINE - 1);
        if (cursor_descriptor >= 0) put(cursor_descriptor, SHOW_CURSOR, sizeof SHOW_CURSOR - 1);
        termios now;
        if (settings_descriptor >= 0 &&
            (tcgetattr(settings_descriptor, &now) != 0 || same_settings(now, held_settings)))
            tcsetattr(settings_descriptor, TCSANOW, &found_settings);
        line_descriptor = -1;
        given_back = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// signal-safe
void terminal_state_note_continued() { continued = continued + 1; }

bool terminal_state_given_back() { return given_back != 0; }

bool terminal_state_take_again() {
    if (!given_back) return true;
    int any = any_descriptor();
    if (any >= 0 && !terminal_state_in_foreground(any)) return false;
    // A stop in the middle would give back half a taking.
    sigset_t before;
    hold_background_stops(&before);
    given_back = 0;
    if (settings_descriptor >= 0) tcsetattr(settings_descriptor, TCSANOW, &held_settings);
    if (cursor_descriptor >= 0) put(cursor_descriptor, HIDE_CURSOR, sizeof HIDE_CURSOR - 1);
    if (screen_descriptor >= 0) put(screen_descriptor, ENTER_ALTERNATE_SCREEN, sizeof ENTER_ALTERNATE_SCREEN - 1);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return true;
}

unsigned terminal_state_continued() { return static_cast<unsigned>(continued); }
