// Whole runs on a real terminal (a tmux pane), as a person makes them: the seed typed at the
// prompt, the spinner, the picture in the alternate screen, the keys, and the terminal as it
// was afterwards; Ctrl-C in the middle of the phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "driver/driver.h"
#include "tests/support/display_support.h"

namespace {
#define SKIP_WITHOUT_TMUX()                                                                           \
    do {                                                                                              \
        if (!tool_available("tmux")) GTEST_SKIP() << "needs tmux (scripts/install-deps installs it)"; \
    } while (0)

const std::string TITLE = std::string(33, ' ') + "Maze Generator";
const std::string PROMPT = "     Random number seed?";

int row_of(const std::vector<std::string>& lines, const std::string& start) {
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k);
    return -1;
}

long scratch_bytes(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

int non_blank_rows(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& l : lines) n += l.find_first_not_of(' ') != std::string::npos;
    return n;
}

// The seed typed and the picture up in the alternate screen.
bool up_to_the_picture(PaneRun& run) {
    if (!run.pane->started || !run.wait_for_prompt()) return false;
    run.pane->type("hello");
    run.pane->key("Enter");
    return wait_until([&] { return run.pane->format("alternate_on") == "1"; }, 10000);
}

// The terminal as a shell would want it back: main screen, cursor shown, settings as before.
void expect_terminal_back(PaneRun& run) {
    EXPECT_EQ(run.pane->format("alternate_on"), "0") << "still in the alternate screen";
    EXPECT_EQ(run.pane->format("cursor_flag"), "1") << "the cursor stayed hidden";
    EXPECT_TRUE(run.settings_restored()) << "the terminal's settings were left changed";
    EXPECT_FALSE(file_exists(run.directory + "/WENDRIL.MEM"));
    // The shell's next output starts at the beginning of a line, and finds nothing typed.
    EXPECT_EQ(run.pane->format("cursor_x"), "0") << run.pane->screen();
    EXPECT_EQ(run.left_for_shell(), "");
}
}  // namespace

TEST(InteractiveTerminal, AFullRunShowsThePictureAndLeavesTheTerminalAsItWas) {
    SKIP_WITHOUT_TMUX();
    TempDirectory dir;
    PaneRun run(dir.path, {}, {});
    ASSERT_TRUE(run.pane->started);
    // The pane's title as the multiplexer keeps it: nothing the run asks may change it.
    const std::string pane_title = run.pane->format("pane_title");
    ASSERT_TRUE(run.wait_for_prompt()) << run.pane->screen();
    std::vector<std::string> lines = run.pane->lines();
    EXPECT_EQ(lines[0], TITLE);
    const int prompt = row_of(lines, PROMPT);
    ASSERT_GE(prompt, 0);
    EXPECT_EQ(run.pane->format("cursor_flag"), "1");

    // The seed echoes as it is typed.
    run.pane->type("hello");
    EXPECT_TRUE(wait_until([&] { return run.pane->lines()[prompt] == PROMPT + "  hello"; }, 5000)) << run.pane->screen();
    run.pane->key("Enter");

    ASSERT_TRUE(wait_until([&] { return run.pane->format("alternate_on") == "1"; }, 10000)) << "no picture";
    std::string picture;
    ASSERT_TRUE(wait_until([&] {
        picture = run.pane->screen();
        return non_blank_rows(run.pane->lines()) > 10;
    }, 5000)) << picture;
    EXPECT_EQ(run.pane->format("cursor_flag"), "0");

    run.pane->key("S");
    EXPECT_TRUE(wait_until([&] { return run.pane->screen() != picture; }, 5000)) << "the solution was not drawn";
    EXPECT_EQ(run.pane->format("alternate_on"), "1");
    run.pane->key("x");
    ASSERT_TRUE(run.ended(10000)) << run.pane->screen();
    EXPECT_EQ(run.status(), 0);
    expect_terminal_back(run);
    EXPECT_EQ(run.pane->format("pane_title"), pane_title);

    // The text screen as it was left: title, prompt with the seed, the spinner wiped below it
    // and the cursor at the start of that line, for the shell.
    lines = run.pane->lines();
    EXPECT_EQ(lines[0], TITLE);
    EXPECT_EQ(lines[prompt], PROMPT + "  hello");
    EXPECT_EQ(lines[prompt + 1], "");
    // Echo is back: what is typed now shows.
    run.pane->type("typed-after");
    EXPECT_TRUE(wait_until([&] { return run.pane->screen().find("typed-after") != std::string::npos; }, 5000));
}

TEST(InteractiveTerminal, CtrlCInTheMiddleOfThePhasesPutsTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    // The phases take a fraction of a second: the run is stopped while its scratch file exists
    // and before the picture is up, checked, and only then interrupted.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        TempDirectory dir;
        PaneRun run(dir.path, {}, {});
        ASSERT_TRUE(run.pane->started);
        ASSERT_TRUE(run.wait_for_prompt());
        const int prompt = row_of(run.pane->lines(), PROMPT);
        pid_t pid = run.program_pid();
        ASSERT_GT(pid, 0);
        run.pane->type("hello");
        run.pane->key("Enter");
        // The scratch file is made before the prompt; it grows once the seed line is read and the
        // maze carved, when the relief's phases begin.
        const std::string scratch = dir.path + "/WENDRIL.MEM";
        for (int k = 0; k < 20000 && scratch_bytes(scratch) <= 0; ++k) std::this_thread::sleep_for(std::chrono::microseconds(250));
        kill(pid, SIGSTOP);
        if (!file_exists(scratch) || run.pane->format("alternate_on") != "0") {
            kill(pid, SIGCONT);
            continue;  // too late: the picture is up or the run is over
        }
        // The spinner is turning in column 0 of the line below the prompt. The run is stopped, but
        // tmux may not have drawn its last bytes yet on a busy machine; stopped before its first
        // turn, the run is tried again.
        std::string spinner_row;
        if (!wait_until([&] { return !(spinner_row = run.pane->lines()[prompt + 1]).empty(); }, 2000)) {
            kill(pid, SIGCONT);
            continue;
        }
        caught = true;
        EXPECT_EQ(spinner_row.size(), 1u) << spinner_row;
        EXPECT_NE(std::string("|/-\\").find(spinner_row.empty() ? ' ' : spinner_row[0]), std::string::npos) << spinner_row;
        EXPECT_EQ(run.pane->format("cursor_flag"), "0");
        run.pane->key("C-c");
        kill(pid, SIGCONT);
        ASSERT_TRUE(run.ended(10000)) << run.pane->screen();
        EXPECT_EQ(run.status(), 128 + SIGINT);
        expect_terminal_back(run);
    }
    EXPECT_TRUE(caught) << "the run was never caught in its phases";
}

TEST(InteractiveTerminal, ASignalAtThePromptOrWhileThePictureIsShownEndsCleanly) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        std::string name;
        int signal_number;
        bool at_picture;
        const char* key;  // the key that sends it, or nullptr: sent by kill
    };
    std::vector<Case> cases = {
        {"Ctrl-C at the prompt", SIGINT, false, "C-c"},
        {"Ctrl-\\ at the prompt", SIGQUIT, false, "'C-\\'"},
        {"SIGTERM at the prompt", SIGTERM, false, nullptr},
        {"SIGHUP at the prompt", SIGHUP, false, nullptr},
        {"Ctrl-C at the picture", SIGINT, true, "C-c"},
        {"Ctrl-\\ at the picture", SIGQUIT, true, "'C-\\'"},
    };
    // Every ending signal where the terminal has the most to be given back.
    for (int s : ending_signals()) cases.push_back({signal_name(s) + " at the picture", s, true, nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PaneRun run(dir.path, {}, {});
        ASSERT_TRUE(run.pane->started);
        ASSERT_TRUE(run.wait_for_prompt());
        pid_t pid = run.program_pid();
        ASSERT_GT(pid, 0);
        if (c.at_picture) {
            run.pane->type("hello");
            run.pane->key("Enter");
            ASSERT_TRUE(wait_until([&] { return run.pane->format("alternate_on") == "1"; }, 10000));
            ASSERT_TRUE(file_exists(dir.path + "/WENDRIL.MEM"));
        } else {
            run.pane->type("hel");  // half a seed, in the terminal's line
        }
        if (c.key != nullptr) run.pane->key(c.key);
        else kill(pid, c.signal_number);
        ASSERT_TRUE(run.ended(10000)) << run.pane->screen();
        EXPECT_EQ(run.status(), 128 + c.signal_number);
        expect_terminal_back(run);
    }
}

TEST(InteractiveTerminal, MemoryRunningOutInTheTerminalDisplayPutsTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library";
    // From the Nth allocation after the scratch file's fill began on (the seed is typed by then),
    // every one fails: some in the program (its message), most inside libchafa and GLib, which
    // crash on it (the clean-up).
    for (long n : {1L, 3L, 10L, 30L, 100L, 300L, 1000L, 3000L}) {
        SCOPED_TRACE(n);
        TempDirectory dir;
        PaneRun run(dir.path, {},
                    {"LD_PRELOAD=" + interpose_library(), "WENDRIL_TEST_FAIL_ALLOCATION=" + std::to_string(n),
                     "WENDRIL_TEST_FAILED=" + dir.path + "/failed", "WENDRIL_TEST_FAIL_FROM=fill",
                     "WENDRIL_DISPLAY=terminal"});
        ASSERT_TRUE(run.pane->started);
        ASSERT_TRUE(run.wait_for_prompt()) << run.pane->screen();
        run.pane->type("hello");
        run.pane->key("Enter");
        // A run whose failures all came to nothing draws the picture and waits for a key.
        wait_until([&] {
            return file_exists(dir.path + "/status") ||
                   (run.pane->format("alternate_on") == "1" && non_blank_rows(run.pane->lines()) > 10);
        }, 10000);
        if (!file_exists(dir.path + "/status")) run.pane->key("x");
        ASSERT_TRUE(run.ended(10000)) << run.pane->screen();
        if (file_exists(dir.path + "/failed")) {
            const int status = run.status();
            EXPECT_TRUE(status == 1 || status == 128 + SIGSEGV || status == 128 + SIGABRT || status == 128 + SIGTRAP)
                << "status " << status;
            if (status == 1) {
                EXPECT_NE(run.pane->screen().find("Fatal error:  out of memory."), std::string::npos) << run.pane->screen();
            }
        }
        expect_terminal_back(run);
    }
}

TEST(InteractiveTerminal, ThePictureIsFittedAgainWhenTheTerminalIsResized) {
    SKIP_WITHOUT_TMUX();
    TempDirectory dir;
    PaneRun run(dir.path, {}, {});
    ASSERT_TRUE(up_to_the_picture(run)) << run.pane->screen();
    // The columns the picture takes (one a character, however many bytes it has in UTF-8): its
    // floor reaches from one side of it to the other.
    auto picture_columns = [&] {
        int first = 1 << 30, last = -1;
        for (const std::string& line : run.pane->lines()) {
            int column = 0;
            for (unsigned char c : line) {
                if ((c & 0xC0) == 0x80) continue;
                if (c != ' ') {
                    first = std::min(first, column);
                    last = std::max(last, column);
                }
                ++column;
            }
        }
        return last < 0 ? 0 : last - first + 1;
    };
    ASSERT_TRUE(wait_until([&] { return picture_columns() > 90; }, 5000)) << run.pane->screen();
    const int rows_before = non_blank_rows(run.pane->lines());
    // In 60 columns the picture, as wide as the pane, is three fifths as tall; the old
    // picture cut off at the edge would keep its rows.
    run.pane->tmux("resize-window -x 60 -y 20");
    EXPECT_TRUE(wait_until([&] {
        int rows = non_blank_rows(run.pane->lines());
        return picture_columns() > 50 && rows > 0 && rows * 4 < rows_before * 3;
    }, 5000)) << run.pane->screen();
    run.pane->key("x");
    ASSERT_TRUE(run.ended(10000));
    EXPECT_EQ(run.status(), 0);
}

TEST(InteractiveTerminal, AKeyIsWholeAndNoneOfItIsLeftForTheShell) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char* name;
        const char* keys;  // tmux send-keys arguments
        bool literal;
    };
    // Each ends the run at the first wait: none is a plain "S", Alt+s included.
    const Case cases[] = {
        {"Up", "Up", false},         {"F5", "F5", false},       {"Home", "Home", false},
        {"PgUp", "PPage", false},    {"Alt-x", "M-x", false},   {"Alt-s", "M-s", false},
        {"two-byte UTF-8", "\xc3\xa9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PaneRun run(dir.path, {}, {});
        ASSERT_TRUE(up_to_the_picture(run)) << run.pane->screen();
        ASSERT_TRUE(wait_until([&] { return non_blank_rows(run.pane->lines()) > 5; }, 5000));
        if (c.literal) run.pane->type(c.keys);
        else run.pane->key(c.keys);
        ASSERT_TRUE(run.ended(10000)) << "the key did not end the run: " << run.pane->screen();
        EXPECT_EQ(run.status(), 0);
        expect_terminal_back(run);
    }
}

namespace {
// An interactive shell with job control in a pane of its own, as a person has one.
struct ShellPane {
    TempDirectory dir;
    TmuxPane pane;
    ShellPane() : pane("env -u DISPLAY -u WAYLAND_DISPLAY -u WENDRIL_DISPLAY -u WENDRIL_SCREEN PS1='ready> ' "
                       "bash --norc --noprofile -i", 100, 40) {}
    // Runs LINE in the shell; true when the prompt is back after it.
    void enter(const std::string& line) {
        pane.type(line);
        pane.key("Enter");
    }
    bool shows(const std::string& text, int timeout_ms = 10000) {
        return wait_until([&] { return pane.screen().find(text) != std::string::npos; }, timeout_ms);
    }
    // The settings the shell leaves a program it starts, for comparison afterwards.
    std::string settings() {
        enter("stty -g > " + shell_quote(dir.path + "/stty.part") + " && mv " + shell_quote(dir.path + "/stty.part") +
              " " + shell_quote(dir.path + "/stty.now"));
        wait_until([&] { return file_exists(dir.path + "/stty.now"); }, 5000);
        std::string now = read_file(dir.path + "/stty.now");
        std::remove((dir.path + "/stty.now").c_str());
        return now;
    }
    // The program started from the shell, at its seed prompt.
    bool start_program() {
        if (!pane.started || !shows("ready>")) return false;
        enter("clear; cd " + shell_quote(dir.path) + " && " + shell_quote(wendril_binary()));
        return shows("Random number seed?");
    }
};
}  // namespace

TEST(InteractiveTerminal, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    SKIP_WITHOUT_TMUX();
    if (!tool_available("bash")) GTEST_SKIP() << "needs bash";
    ShellPane shell;
    ASSERT_TRUE(shell.pane.started && shell.shows("ready>"));
    const std::string before = shell.settings();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(shell.start_program()) << shell.pane.screen();

    // Stopped at the prompt and continued: the prompt is asked again, and answered.
    shell.pane.key("C-z");
    ASSERT_TRUE(shell.shows("Stopped")) << shell.pane.screen();
    shell.enter("fg");
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> lines = shell.pane.lines();
        int last = -1;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].find_first_not_of(' ') != std::string::npos) last = static_cast<int>(k);
        return last >= 0 && lines[last].rfind(PROMPT, 0) == 0;
    }, 10000)) << shell.pane.screen();
    shell.pane.type("hello");
    shell.pane.key("Enter");

    // Stopped at the picture: main screen, cursor shown, the settings found at the start.
    ASSERT_TRUE(wait_until([&] { return shell.pane.format("alternate_on") == "1"; }, 10000));
    ASSERT_TRUE(wait_until([&] { return non_blank_rows(shell.pane.lines()) > 5; }, 5000));
    shell.pane.key("C-z");
    ASSERT_TRUE(wait_until([&] { return shell.pane.format("alternate_on") == "0"; }, 10000));
    ASSERT_TRUE(shell.shows("Stopped")) << shell.pane.screen();
    EXPECT_EQ(shell.pane.format("cursor_flag"), "1");
    EXPECT_EQ(shell.settings(), before);

    // Continued: the picture again, raw keys again, so "S" draws the solution at once.
    shell.enter("fg");
    ASSERT_TRUE(wait_until([&] { return shell.pane.format("alternate_on") == "1"; }, 10000));
    std::string picture;
    ASSERT_TRUE(wait_until([&] {
        picture = shell.pane.screen();
        return non_blank_rows(shell.pane.lines()) > 5;
    }, 5000)) << "the picture was not drawn again";
    EXPECT_EQ(shell.pane.format("cursor_flag"), "0");
    shell.pane.key("S");
    EXPECT_TRUE(wait_until([&] { return shell.pane.screen() != picture; }, 5000)) << "S waited for Enter";
    EXPECT_EQ(shell.pane.format("alternate_on"), "1") << "the S ended the run";
    shell.pane.key("x");
    ASSERT_TRUE(wait_until([&] { return shell.pane.format("alternate_on") == "0"; }, 10000));
    shell.enter("echo status=$?");
    EXPECT_TRUE(shell.shows("status=0")) << shell.pane.screen();
    EXPECT_EQ(shell.settings(), before);
    EXPECT_FALSE(file_exists(shell.dir.path + "/WENDRIL.MEM"));
}

TEST(InteractiveTerminal, ARunPutInTheBackgroundEndsWhenKilled) {
    SKIP_WITHOUT_TMUX();
    if (!tool_available("bash")) GTEST_SKIP() << "needs bash";
    ShellPane shell;
    ASSERT_TRUE(shell.pane.started && shell.shows("ready>"));
    const std::string before = shell.settings();
    ASSERT_TRUE(shell.start_program()) << shell.pane.screen();
    shell.pane.type("hello");
    shell.pane.key("Enter");
    ASSERT_TRUE(wait_until([&] { return shell.pane.format("alternate_on") == "1"; }, 10000));
    shell.pane.key("C-z");
    ASSERT_TRUE(shell.shows("Stopped")) << shell.pane.screen();
    shell.enter("bg");
    shell.enter("pid=$(jobs -p %1); kill %1; while kill -0 $pid 2>/dev/null; do sleep 0.1; done; echo ended");
    // Ended by the signal, not stopped by its own clean-up touching the terminal.
    ASSERT_TRUE(shell.shows("ended")) << shell.pane.screen();
    shell.enter("jobs; echo jobs-listed");
    ASSERT_TRUE(shell.shows("jobs-listed"));
    const std::string screen = shell.pane.screen();
    EXPECT_EQ(screen.find("Stopped"), screen.rfind("Stopped")) << "stopped more than once: " << screen;
    EXPECT_EQ(shell.pane.format("alternate_on"), "0");
    EXPECT_EQ(shell.settings(), before);
    EXPECT_TRUE(wait_until([&] { return !file_exists(shell.dir.path + "/WENDRIL.MEM"); }, 5000));
}
