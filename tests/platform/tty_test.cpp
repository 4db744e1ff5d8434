// The terminal device on a pseudo-terminal, in process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/console/console.h"
#include "platform/tty/tty.h"

namespace {

// A pseudo-terminal as the console's standard input, in its own (canonical) settings.
class TtyOnATerminal : public ::testing::Test {
protected:
    int master = -1, terminal = -1;

    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            GTEST_SKIP() << "no pseudo-terminal here";
        terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        tty_use_descriptors(terminal, -1);
    }
    void TearDown() override {
        tty_use_descriptors(0, 1);
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
    }

    // Types TEXT, a whole line, and waits until the terminal holds it unread.
    void type_line(const std::string& text) {
        ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        pollfd p{terminal, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1) << "the typed line never arrived";
    }
};

// Holding the keys must not flush what was typed before (TCSANOW, not TCSAFLUSH): a key typed
// while the phases run answers the next wait.
TEST_F(TtyOnATerminal, HoldingTheKeysKeepsWhatWasTypedBefore) {
    for (const std::string typed : {"S\n", "q\n", "hello\n"}) {
        SCOPED_TRACE(typed);
        type_line(typed);
        ASSERT_TRUE(tty_hold_keys());
        std::string read;
        pollfd p{terminal, POLLIN, 0};
        while (read.size() < typed.size() && poll(&p, 1, 2000) == 1)
            read += static_cast<char>(tty_read_byte());
        tty_release_keys();
        EXPECT_EQ(read, typed);
    }
}

}  // namespace
