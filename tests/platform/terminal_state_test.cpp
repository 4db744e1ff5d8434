// What an ending gives back to its terminal, on a pseudo-terminal that reads or has stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/signals/terminal_state.h"
#include "tests/support/pty_terminal.h"

namespace {
std::string read_all(int master) {
    std::string got;
    char buffer[65536];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}
}  // namespace

TEST(TerminalState, AnEndingDoesNotWaitForTheTerminalAndLeavesItsDescriptorBlocking) {
    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "a terminal that reads" : "a terminal that has stopped reading, its output full");
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        if (!reading) {
            ASSERT_TRUE(fill_pty_output(master));
        }
        // In a child of its own, as the ending of a process; the descriptor's file description
        // is shared with it, as a shell's is with the program.
        const auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            terminal_state_keep_alternate_screen(slave, true);
            terminal_state_keep_cursor_hidden(slave, true);
            terminal_state_give_back(true);
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = -1;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended) usleep(1000);
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(ended) << "the give-back waited for the terminal";
        EXPECT_LT(took, std::chrono::milliseconds(500));
        EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the shell's terminal was left non-blocking";
        const std::string got = read_all(master);
        EXPECT_NE(got.find("\x18\x1b\\\x1b[0m\x1b[?1049l"), std::string::npos) << "the way out did not reach the terminal";
        EXPECT_NE(got.find("\x1b[?25h"), std::string::npos);
        close(slave);
        close(master);
    }
}
