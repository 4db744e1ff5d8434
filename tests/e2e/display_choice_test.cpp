// The display chosen when WENDRIL_DISPLAY is unset, for each combination of a desktop that can
// be reached, standard output on a terminal, and a screen file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/display_support.h"

namespace {
enum class Seen { window, terminal, off_screen, vga_not_present, hung };

const char* name_of(Seen s) {
    switch (s) {
        case Seen::window: return "window";
        case Seen::terminal: return "terminal";
        case Seen::off_screen: return "off-screen";
        case Seen::hung: return "no window and no end";
        default: return "? VGA not present";
    }
}

const std::string VGA_NOT_PRESENT = "? VGA not present\n";

// A run with standard output in a pipe: which display it used, finished with a key.
Seen seen_from_pipe(VirtualDesktop* desktop, const std::string& display, bool screen_file) {
    TempDirectory dir;
    std::vector<std::string> env{"DISPLAY=" + display, "WAYLAND_DISPLAY=", "WENDRIL_DISPLAY=",
                                 "WENDRIL_SCREEN=" + (screen_file ? dir.path + "/screen.pbm" : std::string())};
    BackgroundRun run(RunOptions{{}, "hello\nx", env, dir.path});
    if (desktop != nullptr) {
        std::string id = desktop->find_window("WENDRIL", run.wait(0) ? 0 : 5000, run.pid);
        if (!id.empty()) {
            desktop->key(id, "x");
            run.wait(10000);
            return Seen::window;
        }
    }
    // Standard input ends after "x": a run that goes on waits for something no test can answer.
    if (!run.wait(10000)) return Seen::hung;
    const std::string out = run.out();
    if (out.size() >= VGA_NOT_PRESENT.size() && out.compare(out.size() - VGA_NOT_PRESENT.size(), VGA_NOT_PRESENT.size(), VGA_NOT_PRESENT) == 0)
        return Seen::vga_not_present;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err(), "");
    return file_exists(dir.path + "/screen.pbm") ? Seen::off_screen : Seen::vga_not_present;
}

// A run in a tmux pane: which display it used, finished with a key where that display takes keys.
Seen seen_from_terminal(VirtualDesktop* desktop, const std::string& display, bool screen_file) {
    TempDirectory dir;
    std::vector<std::string> env;
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    if (screen_file) env.push_back("WENDRIL_SCREEN=" + dir.path + "/screen.pbm");
    PaneRun run(dir.path, {}, env);
    EXPECT_TRUE(run.wait_for_prompt());
    run.pane->type("hello");
    run.pane->key("Enter");
    Seen seen = Seen::vga_not_present;
    std::string id;
    wait_until(
        [&] {
            if (run.pane->format("alternate_on") == "1") seen = Seen::terminal;
            else if (desktop != nullptr && !(id = desktop->find_window("WENDRIL", 0, run.program_pid())).empty()) seen = Seen::window;
            else if (run.ended(0)) seen = Seen::vga_not_present;
            else return false;
            return true;
        },
        10000);
    if (seen == Seen::window) {
        // The prompt and the spinner stay on the terminal.
        EXPECT_EQ(run.pane->format("alternate_on"), "0");
        EXPECT_NE(run.pane->screen().find("Random number seed?  hello"), std::string::npos);
        desktop->key(id, "x");
    } else if (seen == Seen::terminal) {
        run.pane->key("x");
    }
    EXPECT_TRUE(run.ended(10000));
    EXPECT_EQ(run.status(), 0);
    return seen;
}

struct Case {
    bool terminal, screen_file;
    Seen expected;
};
}  // namespace

TEST(AutomaticDisplayChoice, WithoutADesktop) {
    const bool have_tmux = tool_available("tmux");
    // DISPLAY unset, and DISPLAY naming a desktop nobody runs: both are no desktop.
    for (const std::string display : {"", ":64999"}) {
        for (const Case& c : {Case{true, false, Seen::terminal}, Case{true, true, Seen::terminal},
                              Case{false, true, Seen::off_screen}, Case{false, false, Seen::vga_not_present}}) {
            SCOPED_TRACE("DISPLAY=" + display + (c.terminal ? ", on a terminal" : ", in a pipe") +
                         (c.screen_file ? ", screen file" : ""));
            if (c.terminal && !have_tmux) continue;
            Seen seen = c.terminal ? seen_from_terminal(nullptr, display, c.screen_file)
                                   : seen_from_pipe(nullptr, display, c.screen_file);
            EXPECT_EQ(name_of(seen), std::string(name_of(c.expected)));
        }
    }
    if (!have_tmux) GTEST_SKIP() << "the cases on a terminal need tmux (scripts/install-deps installs it)";
}

TEST(AutomaticDisplayChoice, WithADesktopTheWindowWins) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "tmux"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1024, 768);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    for (const Case& c : {Case{true, false, Seen::window}, Case{true, true, Seen::window},
                          Case{false, true, Seen::window}, Case{false, false, Seen::window}}) {
        SCOPED_TRACE(std::string(c.terminal ? "on a terminal" : "in a pipe") + (c.screen_file ? ", screen file" : ""));
        Seen seen = c.terminal ? seen_from_terminal(&desktop, desktop.display, c.screen_file)
                               : seen_from_pipe(&desktop, desktop.display, c.screen_file);
        EXPECT_EQ(name_of(seen), std::string(name_of(c.expected)));
    }
}
