// Every ending signal at every moment of a run without a terminal, and in a background process
// group of one: the process dies of that signal, as a shell must see it, and leaves neither the
// scratch file nor a screen temporary. A signal the parent ignored stays ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/support/display_support.h"
#include "tests/support/pty_terminal.h"

namespace {
struct Moment {
    const char* name;
    std::string input;
    const char* pause;  // where the interposing library stops the run, or nullptr
    bool at_key_wait;
};

// What a run may leave in its directory: its own output and what the test made.
bool only_expected_entries(const std::string& dir, bool screen_saved) {
    for (const std::string& name : directory_entries(dir)) {
        if (name == "program.out" || name == "program.err" || name == "paused") continue;
        if (name == "screen.pbm" && screen_saved) continue;
        ADD_FAILURE() << "left behind: " << name;
        return false;
    }
    return true;
}

void every_ending_signal_at(const std::vector<Moment>& moments) {
    for (const Moment& m : moments) {
        for (int signal_number : ending_signals()) {
            SCOPED_TRACE(std::string(m.name) + ", " + signal_name(signal_number));
            TempDirectory dir;
            std::vector<std::string> env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm", "DISPLAY="};
            if (m.pause != nullptr) {
                env.push_back("LD_PRELOAD=" + interpose_library());
                env.push_back(std::string("WENDRIL_TEST_PAUSE=") + m.pause);
                env.push_back("WENDRIL_TEST_PAUSED=" + dir.path + "/paused");
            }
            // Standard input stays open, so the run waits where it is until the signal comes.
            BackgroundRun run(RunOptions{{}, m.input, env, dir.path});
            if (m.pause != nullptr) {
                ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/paused"); }, 10000)) << run.err();
                ASSERT_TRUE(file_exists(dir.path + "/WENDRIL.MEM"));
            } else if (m.at_key_wait) {
                ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/screen.pbm"); }, 10000)) << run.err();
                ASSERT_TRUE(file_exists(dir.path + "/WENDRIL.MEM"));
            } else {
                ASSERT_TRUE(wait_until([&] { return run.out().find("seed?") != std::string::npos; }, 10000));
            }
            kill(run.pid, signal_number);
            ASSERT_TRUE(run.wait(10000));
            EXPECT_EQ(run.end_signal, signal_number) << "exit status " << run.status;
            EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
            EXPECT_TRUE(only_expected_entries(dir.path, m.at_key_wait));
            EXPECT_EQ(run.out().find('\x1b'), std::string::npos) << "terminal controls written into a pipe";
            EXPECT_EQ(run.err(), "");
        }
    }
}
}  // namespace

TEST(Signals, EveryEndingSignalAtThePromptOrThePictureDiesOfItAndLeavesNothing) {
    every_ending_signal_at({
        {"at the prompt", "", nullptr, false},
        {"at the picture", "hello\n", nullptr, true},
    });
}

TEST(Signals, EveryEndingSignalDuringTheSortOrTheScreenWriteDiesOfItAndLeavesNothing) {
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library (it stops the run there)";
    every_ending_signal_at({
        {"during the sort", "hello\n", "sort", false},
        {"during the screen write", "hello\n", "screen-write", false},
    });
}

TEST(Signals, NeitherASecondSignalNorAStopCutsTheCleanUpShort) {
    TempDirectory dir;
    BackgroundRun run(RunOptions{{}, "hello\n", {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm", "DISPLAY="}, dir.path});
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/screen.pbm"); }, 10000)) << run.err();
    // Whichever ending comes first runs the clean-up; what follows waits until the process is gone.
    kill(run.pid, SIGTERM);
    kill(run.pid, SIGINT);
    kill(run.pid, SIGTSTP);
    ASSERT_TRUE(run.wait(10000)) << "stopped or caught in its clean-up";
    EXPECT_TRUE(run.end_signal == SIGTERM || run.end_signal == SIGINT) << "status " << run.status;
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}

TEST(Signals, ASignalTheParentIgnoredStaysIgnored) {
    // nohup ignores SIGHUP; `trap '' INT` and a job started in the background ignore SIGINT.
    for (int signal_number : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
        SCOPED_TRACE(signal_name(signal_number));
        TempDirectory dir;
        RunOptions o{{}, "", {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm", "DISPLAY="}, dir.path};
        o.ignored_signals = {signal_number};
        BackgroundRun run(o);
        ASSERT_TRUE(wait_until([&] { return run.out().find("seed?") != std::string::npos; }, 10000));
        kill(run.pid, signal_number);
        // An ignored signal is dropped when it is sent; a handler would end the run at once.
        const std::string keys = "hello\nx";
        ASSERT_EQ(write(run.input, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        close(run.input);
        run.input = -1;
        ASSERT_TRUE(run.wait(10000));
        EXPECT_EQ(run.end_signal, 0);
        EXPECT_EQ(run.status, 0) << run.err();
        EXPECT_TRUE(file_exists(dir.path + "/screen.pbm"));
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST(Signals, AnEndingInABackgroundGroupIsNotStoppedByItsCleanUp) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(signal_name(signal_number));
        TempDirectory dir;
        // The stand-in shell sets TOSTOP: output from the background stops its writer, and the
        // clean-up must not be one.
        PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm", "DISPLAY=", "TERM=xterm"}, {},
                   PtyMode::under_shell);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.wait_for("seed?", 10000)) << run.error();
        run.send("hello\n");
        // The keys are held raw and the cursor hidden: the clean-up has the terminal to put back.
        ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(dir.path + "/screen.pbm"); }, 10000));
        ASSERT_TRUE(run.take_foreground());
        kill(run.pid, signal_number);
        ASSERT_TRUE(run.ended(10000)) << "the run did not end: stopped in its clean-up?";
        EXPECT_EQ(run.end_signal, signal_number) << "status " << run.status;
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

namespace {
// Whether PID waits in a write to standard output: the terminal has stopped reading it.
bool blocked_writing_output(pid_t pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptor;
    syscall >> number >> descriptor;
    return number == SYS_write && descriptor == "0x1";
}
}  // namespace

TEST(Signals, AnEndingDoesNotWaitForATerminalThatStoppedReading) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_name(signal_number));
        TempDirectory dir;
        // The largest block picture: 320 x 240 cells, hundreds of kilobytes.
        PtyRun run(dir.path, {}, 320, 241);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000));
        run.send("hello\r");
        ASSERT_TRUE(run.wait_for("\x1b[c", 10000));
        run.send("\x1b[?62;22c");
        // The picture begins, and the terminal reads no more of it: Ctrl-S, a stalled link. The
        // program waits in its write until the signal comes, and not one byte more fits.
        ASSERT_TRUE(run.wait_for("\x1b[?1049h", 10000)) << run.error();
        ASSERT_TRUE(wait_until([&] { return blocked_writing_output(run.pid); }, 10000)) << "never blocked";
        ASSERT_TRUE(file_exists(dir.path + "/WENDRIL.MEM"));
        ASSERT_TRUE(fill_pty_output(run.master));
        const std::size_t stalled_at = run.output.size();
        const auto sent = std::chrono::steady_clock::now();
        kill(run.pid, signal_number);
        int raw = 0;
        ASSERT_TRUE(wait_until([&] { return waitpid(run.pid, &raw, WNOHANG) == run.pid; }, 1000))
            << "still running a second after the signal";
        const auto gone = std::chrono::steady_clock::now();
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal_number) << "status " << run.status;
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"stderr"}) << "left behind";
        EXPECT_TRUE(run.settings_restored());
        // Reading again, the terminal gets what is left of the picture, cut short, then the way out.
        run.pump_until_quiet(200);
        const std::string after = run.output.substr(stalled_at);
        EXPECT_NE(after.find("\x18\x1b\\\x1b[0m\x1b[?1049l"), std::string::npos) << "the image was not ended";
        EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << "the cursor stayed hidden";
        std::printf("%s: gone %lld ms after it was sent\n", signal_name(signal_number).c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(gone - sent).count()));
    }
}
