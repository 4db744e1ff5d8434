#include "tests/support/pty_terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PtyRun::PtyRun(const std::string& directory, const std::vector<std::string>& env, int columns, int rows, int x_pixels,
               int y_pixels)
    : PtyRun(directory, env, {}, PtyMode::session_leader, columns, rows, x_pixels, y_pixels) {}

PtyRun::PtyRun(const std::string& directory, const std::vector<std::string>& env, const std::vector<std::string>& args,
               PtyMode mode, int columns, int rows, int x_pixels, int y_pixels) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(x_pixels);
    size.ws_ypixel = static_cast<unsigned short>(y_pixels);
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    if (mode == PtyMode::under_shell) {
        // Output from the background stops its writer, as `stty tostop` has it: the hostile case.
        termios t{};
        tcgetattr(slave, &t);
        t.c_lflag |= TOSTOP;
        tcsetattr(slave, TCSANOW, &t);
    }
    tcgetattr(slave, &before);
    error_path = directory + "/stderr";
    RunOptions options;
    options.directory = directory;
    options.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "TMUX=", "WENDRIL_SCREEN=", "NO_COLOR=", "TERM=xterm-256color",
                   "WENDRIL_DISPLAY=terminal"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.args = args;
    if (mode == PtyMode::under_shell) {
        start_under_shell(options, slave);
        return;
    }
    pid = fork();
    if (pid == 0) {
        // A session of its own with this terminal as its controlling terminal, as a shell gives it.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(slave, 0);
        dup2(slave, 1);
        if (err >= 0) dup2(err, 2);
        close(master);
        if (slave > 2) close(slave);
        exec_wendril_in_child(options);
    }
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

void PtyRun::start_under_shell(const RunOptions& options, int slave) {
    int to_shell[2], from_shell[2];
    if (pipe(to_shell) != 0 || pipe(from_shell) != 0) return;
    shell = fork();
    if (shell == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        signal(SIGTTOU, SIG_IGN);  // as a shell does, to hand the terminal around
        pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            signal(SIGTTOU, SIG_DFL);
            int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(slave, 0);
            dup2(slave, 1);
            if (err >= 0) dup2(err, 2);
            exec_wendril_in_child(options);
        }
        setpgid(child, child);
        tcsetpgrp(slave, child);
        if (write(from_shell[1], &child, sizeof child) != sizeof child) _exit(1);
        // The test's commands until the program ends; then its wait status.
        int raw = 0;
        while (waitpid(child, &raw, WNOHANG) != child) {
            pollfd p{to_shell[0], POLLIN, 0};
            char c;
            if (poll(&p, 1, 5) > 0 && read(to_shell[0], &c, 1) == 1) {
                if (c == 'b') tcsetpgrp(slave, getpgrp());
                else if (c == 'f') tcsetpgrp(slave, child);
            }
        }
        if (write(from_shell[1], &raw, sizeof raw) != sizeof raw) _exit(1);
        _exit(0);
    }
    close(slave);
    close(to_shell[0]);
    close(from_shell[1]);
    command = to_shell[1];
    report = from_shell[0];
    if (read(report, &pid, sizeof pid) != sizeof pid) pid = -1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(report, F_SETFL, fcntl(report, F_GETFL) | O_NONBLOCK);
}

bool PtyRun::take_foreground() {
    if (command < 0 || write(command, "b", 1) != 1) return false;
    const long deadline = now_ms() + 5000;
    while (tcgetpgrp(master) == pid && now_ms() < deadline) pump(2);
    return tcgetpgrp(master) != pid;
}

bool PtyRun::give_foreground() {
    if (command < 0 || write(command, "f", 1) != 1) return false;
    const long deadline = now_ms() + 5000;
    while (tcgetpgrp(master) != pid && now_ms() < deadline) pump(2);
    return tcgetpgrp(master) == pid;
}

bool PtyRun::stopped(int timeout_ms) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        std::size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T') return true;
        if (now_ms() >= deadline) return false;
        pump(5);
    }
}

termios PtyRun::settings() {
    termios now{};
    tcgetattr(master, &now);
    return now;
}

PtyRun::~PtyRun() {
    if (shell > 0) {
        if (pid > 0 && status < 0) kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        if (command >= 0) close(command);
        waitpid(shell, nullptr, 0);
        if (report >= 0) close(report);
    } else if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

void PtyRun::pump(int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0) {
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
    if (status < 0 && pid > 0) {
        int raw = 0;
        bool ended = shell > 0 ? read(report, &raw, sizeof raw) == sizeof raw : waitpid(pid, &raw, WNOHANG) == pid;
        if (ended) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            end_signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        }
    }
}

void PtyRun::pump_until_quiet(int quiet_ms) {
    std::size_t before = 0;
    do {
        before = output.size();
        pump(quiet_ms);
    } while (output.size() != before);
}

bool PtyRun::wait_for(const std::string& text, int timeout_ms, std::size_t from) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
        if (output.size() >= from && output.find(text, from) != std::string::npos) return true;
        long left = deadline - now_ms();
        if (left <= 0) return false;
        pump(static_cast<int>(left < 20 ? left : 20));
    }
}

void PtyRun::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else pump(5);  // the terminal's input is full: the program reads meanwhile
    }
}

bool PtyRun::ended(int timeout_ms) {
    const long deadline = now_ms() + timeout_ms;
    while (status < 0 && now_ms() < deadline) pump(20);
    // What the program wrote just before it ended may still wait in the terminal.
    if (status >= 0) pump_until_quiet(20);
    return status >= 0;
}

bool PtyRun::settings_restored() {
    termios now{};
    if (tcgetattr(master, &now) != 0) return false;
    return now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag && now.c_lflag == before.c_lflag &&
           now.c_cflag == before.c_cflag;
}

int PtyRun::unread_input() {
    // The terminal's input queue, seen from its other end.
    int slave = open(ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) return -1;
    int count = -1;
    ioctl(slave, FIONREAD, &count);
    close(slave);
    return count;
}

std::string PtyRun::error() { return file_exists(error_path) ? read_file(error_path) : ""; }

bool fill_pty_output(int master) {
    // A pseudo-terminal may still take a few bytes beside a write that waits for room.
    int writer = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (writer < 0) return false;
    const std::string chunk(256, 'x');
    while (write(writer, chunk.data(), chunk.size()) > 0) {
    }
    while (write(writer, "x", 1) > 0) {
    }
    close(writer);
    return true;
}

int occurrences(const std::string& whole, const std::string& text) {
    int n = 0;
    for (std::size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + text.size())) ++n;
    return n;
}
