// Ctrl-Z and `fg` under a shell that plays every order job control allows: the terminal taken
// from the run before its stop signal comes, and given back before or after SIGCONT. The run
// gives the terminal back as it found it while stopped, and takes it again only once it is in
// the foreground, whoever moved first.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <termios.h>

#include "tests/support/display_support.h"
#include "tests/support/pty_terminal.h"

namespace {
const std::string ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
const std::string LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";
const std::string SHOW_CURSOR = "\x1b[?25h";
const std::string CLEAR_SCREEN = "\x1b[2J";

bool raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

// Everything the run has written so far, read: quiet for a while.
void drain(PtyRun& run) {
    for (std::size_t before = std::string::npos; before != run.output.size();) {
        before = run.output.size();
        run.pump(150);
    }
}
// SIGCONT and the foreground given back, in that order or the other. Before the foreground
// comes back the run must wait, touching nothing: no SHOWN_FIRST, the shell's settings kept.
bool continue_run(PtyRun& run, bool foreground_first, const std::string& shown_first) {
    if (foreground_first) {
        if (!run.give_foreground()) return false;
        kill(run.pid, SIGCONT);
        return true;
    }
    const std::size_t continue_at = run.output.size();
    kill(run.pid, SIGCONT);
    run.pump(400);
    EXPECT_FALSE(run.stopped(0)) << "stopped again by touching a terminal it does not have";
    EXPECT_EQ(run.output.find(shown_first, continue_at), std::string::npos) << "drawn over the shell's screen";
    EXPECT_TRUE(run.settings_restored()) << "the run took the shell's terminal";
    return run.give_foreground();
}
}  // namespace

TEST(StopAndGo, AShellThatTakesTheTerminalFirstFindsItGivenBackAndTheRunTakesItAgainInTheForeground) {
    for (bool foreground_before_continue : {true, false}) {
        SCOPED_TRACE(foreground_before_continue ? "foreground given back, then SIGCONT"
                                                : "SIGCONT, then the foreground given back later");
        TempDirectory dir;
        const std::string screen = dir.path + "/screen.pbm";
        PtyRun run(dir.path, {"WENDRIL_SCREEN=" + screen}, {}, PtyMode::under_shell);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000)) << run.error();
        run.send("hello\r");
        ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(screen); }, 20000)) << run.error();
        const std::string first = read_file(screen);
        drain(run);
        ASSERT_TRUE(raw(run.settings()));

        // The shell has the terminal before the stop signal reaches the run.
        ASSERT_TRUE(run.take_foreground());
        const std::size_t stop_at = run.output.size();
        kill(run.pid, SIGTSTP);
        ASSERT_TRUE(run.stopped(5000)) << "the run did not stop";
        drain(run);
        const std::string while_stopped = run.output.substr(stop_at);
        EXPECT_NE(while_stopped.find(LEAVE_ALTERNATE_SCREEN), std::string::npos) << "the alternate screen stayed";
        EXPECT_NE(while_stopped.find(SHOW_CURSOR), std::string::npos) << "the cursor stayed hidden";
        EXPECT_TRUE(run.settings_restored()) << "the terminal's settings stayed the run's";

        const std::size_t continue_at = run.output.size();
        ASSERT_TRUE(continue_run(run, foreground_before_continue, ENTER_ALTERNATE_SCREEN));
        ASSERT_TRUE(run.wait_for(ENTER_ALTERNATE_SCREEN, 5000, continue_at)) << "the picture did not come back";
        std::size_t screen_at = run.output.find(ENTER_ALTERNATE_SCREEN, continue_at);
        EXPECT_TRUE(run.wait_for(CLEAR_SCREEN, 5000, screen_at)) << "the picture was not redrawn";
        EXPECT_TRUE(wait_until([&] { run.pump(5); return raw(run.settings()); }, 5000)) << "the keys are not raw again";

        run.send("S");
        EXPECT_TRUE(wait_until([&] { run.pump(5); return read_file(screen) != first; }, 20000))
            << "\"S\" did not draw the solution";
        run.send("x");
        ASSERT_TRUE(run.ended(10000)) << "the ending key did not end the run";
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_TRUE(run.settings_restored());
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST(StopAndGo, AtTheSeedPromptTheLineSoFarComesBackWithTheTerminal) {
    for (bool foreground_before_continue : {true, false}) {
        SCOPED_TRACE(foreground_before_continue ? "foreground given back, then SIGCONT"
                                                : "SIGCONT, then the foreground given back later");
        TempDirectory dir;
        const std::string screen = dir.path + "/screen.pbm";
        PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=" + screen}, {}, PtyMode::under_shell);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000)) << run.error();
        run.send("hel");
        ASSERT_TRUE(run.wait_for("seed?  hel", 5000));
        drain(run);
        ASSERT_TRUE(raw(run.settings())) << "the line is not edited by the run";

        ASSERT_TRUE(run.take_foreground());
        kill(run.pid, SIGTSTP);
        ASSERT_TRUE(run.stopped(5000)) << "the run did not stop";
        EXPECT_TRUE(run.settings_restored()) << "the terminal's settings stayed the run's";

        const std::size_t continue_at = run.output.size();
        ASSERT_TRUE(continue_run(run, foreground_before_continue, "seed?"));
        EXPECT_TRUE(run.wait_for("Random number seed?  hel", 5000, continue_at)) << "the line did not come back";
        EXPECT_TRUE(wait_until([&] { run.pump(5); return raw(run.settings()); }, 5000)) << "the keys are not raw again";
        run.send("lo\r");
        ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(screen); }, 20000)) << run.error();
        run.send("x");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_EQ(sha256_of_file(screen), "78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1")
            << "not the maze of \"hello\"";
    }
}
