// The terminal display: what a terminal's answer to the capability query means, and the
// sixel path in a VT340-like xterm, checked pixel by pixel against the saved screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/display.h"
#include "platform/terminal_input.h"
#include "tests/support/display_support.h"

TEST(TerminalAnswer, ReadsSixelKittyAndCellSizeAndKeepsTypedKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete, sixel, kitty;
        int cell_width, cell_height;
        std::string typed;
    };
    const Case cases[] = {
        {"sixel attribute", "\x1b[?62;4;22c", true, true, false, 0, 0, ""},
        {"no sixel", "\x1b[?62;22c", true, false, false, 0, 0, ""},
        // 64 is the class of a VT520-like terminal, not attribute 4.
        {"4 only inside a number", "\x1b[?64;14;24c", true, false, false, 0, 0, ""},
        {"kitty before DA1", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, 0, 0, ""},
        {"cell size", "\x1b[6;20;10t\x1b[?63;4c", true, true, false, 10, 20, ""},
        {"keys around the answer", "s\x1b[A\x1b[?1;2cq", true, false, false, 0, 0, "s\x1b[Aq"},
        {"silence", "", false, false, false, 0, 0, ""},
        {"only keys", "ab\x1b", false, false, false, 0, 0, "ab\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswer a = terminal_parse_answer(c.bytes);
        EXPECT_EQ(a.complete, c.complete);
        EXPECT_EQ(a.sixel, c.sixel);
        EXPECT_EQ(a.kitty, c.kitty);
        EXPECT_EQ(a.cell_width, c.cell_width);
        EXPECT_EQ(a.cell_height, c.cell_height);
        EXPECT_EQ(a.typed, c.typed);
    }
}

namespace {
// Keeps a screenshot where a person can look at it, when asked to.
void keep_screenshot(VirtualDesktop& desktop, const std::string& id, const char* name) {
    const char* folder = std::getenv("WENDRIL_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    desktop.run("import -window " + id + " " + shell_quote(std::string(folder) + "/" + name));
}

bool picture_shown(VirtualDesktop& desktop, const std::string& id, const GreyImage& picture) {
    return wait_until(
        [&] {
            int x = 0, y = 0;
            return find_inside(capture_window(desktop, id), picture, &x, &y);
        },
        10000);
}
}  // namespace

TEST(TerminalDisplay, SixelsInAVt340XtermShowTheScreenPixelForPixel) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "xterm"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1024, 768);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    std::string script = "cd " + shell_quote(dir.path) + "\nstty -g > stty.before\n" +
                         "env -u TMUX WENDRIL_DISPLAY=terminal WENDRIL_SCREEN=" + shell_quote(screen) + " " +
                         shell_quote(wendril_binary()) + "\ncode=$?\nstty -g > stty.after\necho $code > status.part && mv status.part status\n" +
                         "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done\n";
    std::ofstream(dir.path + "/run.sh") << script;
    const std::string title = "wendril-sixel-" + std::to_string(getpid());
    // 120 x 45 cells of 6 x 13 pixels: room for the picture at scale 1.
    BackgroundProcess xterm({"xterm", "-ti", "vt340", "-T", title, "-geometry", "120x45", "-e", "sh", dir.path + "/run.sh"},
                            {"DISPLAY=" + desktop.display});
    std::string id = desktop.find_window(title, 10000);
    ASSERT_FALSE(id.empty()) << "xterm did not open";
    desktop.run("xdotool windowfocus --sync " + id + " type hello");
    desktop.key(id, "Return");

    ASSERT_TRUE(wait_until([&] { return file_exists(screen); }, 10000)) << "no picture was shown";
    GreyImage first = read_png(screen);
    ASSERT_EQ(first.width, 640);
    EXPECT_TRUE(picture_shown(desktop, id, first)) << "the sixel image is not the saved screen";
    keep_screenshot(desktop, id, "sixel-xterm-vt340.png");

    desktop.key(id, "S");
    GreyImage solution;
    ASSERT_TRUE(wait_until([&] {
        solution = read_png(screen);
        return solution.width == 640 && !same_pixels(solution, first);
    }, 10000)) << "the solution was not drawn";
    EXPECT_TRUE(picture_shown(desktop, id, solution)) << "the solution's sixel image is not the saved screen";

    desktop.key(id, "q");
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/status"); }, 10000));
    EXPECT_EQ(read_file(dir.path + "/status"), "0\n");
    EXPECT_EQ(read_file(dir.path + "/stty.before"), read_file(dir.path + "/stty.after"));
    int x = 0, y = 0;
    EXPECT_FALSE(find_inside(capture_window(desktop, id), solution, &x, &y)) << "the picture stayed on the screen";
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}
