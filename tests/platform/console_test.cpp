// The console on pseudo-terminals, in process: a console given new descriptors starts afresh.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console/console.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"

namespace {
struct Pty {
    int master = -1, terminal = -1;
    bool open_pair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        return terminal >= 0;
    }
    ~Pty() {
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
    }
    // What the program wrote to the terminal so far.
    std::string written() const {
        std::string out;
        char buffer[256];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 200) == 1) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

class ConsoleOnTerminals : public ::testing::Test {
protected:
    Pty first, second;
    std::string term;
    void SetUp() override {
        if (!first.open_pair() || !second.open_pair()) GTEST_SKIP() << "no pseudo-terminals here";
        const char* t = std::getenv("TERM");
        term = t != nullptr ? t : "";
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override {
        console_use_descriptors(0, 1);
        terminal_state_keep_mid_line(-1, false);
        if (term.empty()) unsetenv("TERM");
        else setenv("TERM", term.c_str(), 1);
    }
};

bool canonical(int descriptor) {
    termios t{};
    return tcgetattr(descriptor, &t) == 0 && (t.c_lflag & ICANON) != 0;
}
}  // namespace

// The keys held on one terminal are no hold on the next: the new one is put in raw mode too.
TEST_F(ConsoleOnTerminals, KeysHeldOnTheTerminalBeforeAreNoHoldOnTheNewOne) {
    console_use_descriptors(first.terminal, -1);
    ASSERT_TRUE(tty_hold_keys());
    ASSERT_FALSE(canonical(first.terminal));
    termios found{};
    ASSERT_EQ(tcgetattr(first.terminal, &found), 0);
    console_use_descriptors(second.terminal, -1);
    ASSERT_TRUE(canonical(second.terminal));
    ASSERT_TRUE(tty_hold_keys());
    EXPECT_FALSE(canonical(second.terminal)) << "the new terminal was never put in raw mode";
    tty_release_keys();
    EXPECT_TRUE(canonical(second.terminal));
}

// A stop before a console began is none of its own: its spinner moves to its own place rather
// than to where the cursor was saved after a stop.
TEST_F(ConsoleOnTerminals, AStopBeforeTheConsoleBeganDoesNotMoveItsSpinner) {
    terminal_state_note_continued();  // as SIGCONT does
    console_use_descriptors(-1, second.terminal);
    console_show_spinner(3, 4, '|');
    console_flush_spinner();
    const std::string out = second.written();
    EXPECT_NE(out.find("\x1b[4;5H|"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b" "7"), std::string::npos) << out;
    console_erase_spinner();
}
