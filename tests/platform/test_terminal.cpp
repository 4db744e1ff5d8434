// The terminal display: what a terminal's answer to the capability query means, and the
// sixel path in a VT340-like xterm, checked pixel by pixel against the saved screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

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

TEST(TerminalAnswer, BelievesOnlyFiguresWithinBounds) {
    struct Case {
        const char* name;
        std::string bytes;
        int cell_width, cell_height, graphic_width, graphic_height, cursor_row, cursor_column;
    };
    const Case cases[] = {
        {"all in bounds", "\x1b[5;7R\x1b[6;16;8t\x1b[?2;0;1000;1000S\x1b[?62c", 8, 16, 1000, 1000, 5, 7},
        {"cell of 10000 pixels", "\x1b[6;10000;10000t\x1b[?62c", 0, 0, 0, 0, 0, 0},
        {"kitty's 65536", "\x1b[6;65536;65536t\x1b[?62c", 0, 0, 0, 0, 0, 0},
        {"digits beyond any integer", "\x1b[6;99999999999999999999999;8t\x1b[?2;0;99999999999999999999;9S", 0, 0, 0, 0, 0, 0},
        {"a graphics error", "\x1b[?2;3;0;0S", 0, 0, 0, 0, 0, 0},
        {"the largest graphic", "\x1b[?2;0;16384;16384S", 0, 0, 16384, 16384, 0, 0},
        {"a graphic one too large", "\x1b[?2;0;16385;100S", 0, 0, 0, 0, 0, 0},
        {"cursor at 0;0", "\x1b[0;0R", 0, 0, 0, 0, 0, 0},
        {"cursor beyond a byte", "\x1b[300;2R", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswer a = terminal_parse_answer(c.bytes);
        EXPECT_EQ(a.cell_width, c.cell_width);
        EXPECT_EQ(a.cell_height, c.cell_height);
        EXPECT_EQ(a.graphic_width, c.graphic_width);
        EXPECT_EQ(a.graphic_height, c.graphic_height);
        EXPECT_EQ(a.cursor_row, c.cursor_row);
        EXPECT_EQ(a.cursor_column, c.cursor_column);
        EXPECT_EQ(a.typed, "");
    }
}

TEST(TerminalInput, AKeyIsWholeAndAnAnswerIsNoKey) {
    const std::string long_sequence = "\x1b[" + std::string(300, '1');
    struct Case {
        const char* name;
        std::string bytes;
        bool at_end, report_awaited;
        InputKind kind;
        std::size_t length;
        int value;  // of a key
    };
    const Case cases[] = {
        {"Up", "\x1b[Ax", false, false, InputKind::key, 3, KEY_OTHER},
        {"Up in application mode", "\x1bOA", false, false, InputKind::key, 3, KEY_OTHER},
        {"F5", "\x1b[15~", false, false, InputKind::key, 5, KEY_OTHER},
        {"Home", "\x1b[1~", false, false, InputKind::key, 4, KEY_OTHER},
        {"PgUp", "\x1b[5~", false, false, InputKind::key, 4, KEY_OTHER},
        {"Ctrl-Right", "\x1b[1;5C", false, false, InputKind::key, 6, KEY_OTHER},
        {"Alt-x", "\x1bx", false, false, InputKind::key, 2, KEY_OTHER},
        {"Alt-s is not s", "\x1bs", false, false, InputKind::key, 2, KEY_OTHER},
        {"Alt-Up", "\x1b\x1b[A", false, false, InputKind::key, 4, KEY_OTHER},
        {"Alt with UTF-8", "\x1b\xc3\xa9", false, false, InputKind::key, 3, KEY_OTHER},
        {"two-byte UTF-8", "\xc3\xa9s", false, false, InputKind::key, 2, KEY_OTHER},
        {"three-byte UTF-8", "\xe2\x82\xac", false, false, InputKind::key, 3, KEY_OTHER},
        {"plain s", "sS", false, false, InputKind::key, 1, 's'},
        {"lone Escape, more may come", "\x1b", false, false, InputKind::incomplete, 0, 0},
        {"lone Escape after a pause", "\x1b", true, false, InputKind::key, 1, 0x1b},
        {"half a key, more may come", "\x1b[1;5", false, false, InputKind::incomplete, 0, 0},
        {"half a key after a pause", "\x1b[1;5", true, false, InputKind::key, 5, KEY_OTHER},
        {"half a UTF-8 character", "\xe2\x82", false, false, InputKind::incomplete, 0, 0},
        {"broken UTF-8", "\xc3" "A", false, false, InputKind::key, 1, 0xc3},
        {"broken sequence", "\x1b[1\x01", false, false, InputKind::key, 3, KEY_OTHER},
        {"Shift-F3 when no report is due", "\x1b[1;2R", false, false, InputKind::key, 6, KEY_OTHER},
        {"a report that is due", "\x1b[1;2R", false, true, InputKind::answer, 6, 0},
        {"device attributes", "\x1b[?62;4c", false, false, InputKind::answer, 8, 0},
        {"cell size", "\x1b[6;16;8t", false, false, InputKind::answer, 9, 0},
        {"sixel limit", "\x1b[?2;0;1000;1000S", false, false, InputKind::answer, 17, 0},
        {"Shift-F4 is a key", "\x1b[1;2S", false, false, InputKind::key, 6, KEY_OTHER},
        {"kitty's answer", "\x1b_Gi=31;OK\x1b\\s", false, false, InputKind::answer, 12, 0},
        {"Alt-_ after a pause", "\x1b_G", true, false, InputKind::key, 2, KEY_OTHER},
        {"a sequence longer than any", long_sequence, false, false, InputKind::answer, LONGEST_SEQUENCE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputToken token = next_input_token(c.bytes, 0, c.at_end, c.report_awaited);
        EXPECT_EQ(token.kind, c.kind);
        EXPECT_EQ(token.length, c.length);
        if (token.kind == InputKind::key) {
            EXPECT_EQ(key_value(c.bytes, 0, token.length), c.value);
        }
    }
}

namespace {
// Keeps a screenshot where a person can look at it, when asked to.
void keep_screenshot(VirtualDesktop& desktop, const std::string& id, const char* name) {
    const char* folder = std::getenv("WENDRIL_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    desktop.run("import -window " + id + " " + shell_quote(std::string(folder) + "/" + name));
}

// Two colours as the screen has them: software OpenGL samples kitty's image a hair off the
// pixel centres, and some lit pixels come out 243 instead of 255.
GreyImage two_colours(GreyImage image) {
    for (std::uint8_t& v : image.pixels) v = v >= 128 ? 255 : 0;
    return image;
}

// Polled: a terminal under load may take seconds to draw what it was sent. WHY tells what the
// window held last, when the picture never appeared.
bool picture_shown(VirtualDesktop& desktop, const std::string& id, const GreyImage& picture, bool threshold,
                   std::string* why) {
    GreyImage shown;
    bool found = wait_until(
        [&] {
            int x = 0, y = 0;
            shown = capture_window(desktop, id);
            if (threshold) shown = two_colours(shown);
            return find_inside(shown, picture, &x, &y);
        },
        20000);
    if (!found) *why = how_part_differs(shown, picture);
    return found;
}

// The program's run in a terminal, by a script that records the terminal's settings before and
// after and the exit status, then keeps the terminal open. It starts the program only once the
// test creates "go": a terminal still setting itself up may answer the program's questions after
// the program stopped waiting, and the program then rightly draws without images.
void write_run_script(const std::string& dir, const std::string& screen) {
    const std::string test_runs = "kill -0 " + std::to_string(getpid()) + " 2>/dev/null";
    const std::string run = "env -u TMUX WENDRIL_DISPLAY=terminal WENDRIL_SCREEN=" + shell_quote(screen) + " " +
                            shell_quote(wendril_binary());
    std::ofstream(dir + "/run.sh") << "cd " << shell_quote(dir) << "\necho ready\n"
                                   << "while [ ! -e go ] && " << test_runs << "; do sleep 0.1; done\n"
                                   << "stty -g > stty.before\n" << run << "\ncode=$?\nstty -g > stty.after\n"
                                   << "echo $code > status.part && mv status.part status\n"
                                   << "while " << test_runs << "; do sleep 1; done\n";
}

// Once the terminal has drawn the script's first line it is up: the program may start.
bool start_when_drawn(VirtualDesktop& desktop, const std::string& id, const std::string& dir) {
    bool drawn = wait_until(
        [&] {
            GreyImage shown = capture_window(desktop, id);
            return std::any_of(shown.pixels.begin(), shown.pixels.end(), [](std::uint8_t v) { return v != 0; });
        },
        20000);
    std::ofstream(dir + "/go").put('\n');
    return drawn;
}
}  // namespace

TEST(TerminalDisplay, SixelsInAVt340XtermShowTheScreenPixelForPixel) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "xterm"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1024, 768);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    write_run_script(dir.path, screen);
    const std::string title = "wendril-sixel-" + std::to_string(getpid());
    // 120 x 45 cells of 6 x 13 pixels: room for the picture at scale 1.
    BackgroundProcess xterm({"xterm", "-ti", "vt340", "-T", title, "-geometry", "120x45", "-e", "sh", dir.path + "/run.sh"},
                            {"DISPLAY=" + desktop.display});
    std::string id = desktop.find_window(title, 10000);
    ASSERT_FALSE(id.empty()) << "xterm did not open";
    ASSERT_TRUE(start_when_drawn(desktop, id, dir.path)) << "xterm drew nothing";
    desktop.run("xdotool windowfocus --sync " + id + " type hello");
    desktop.key(id, "Return");

    ASSERT_TRUE(wait_until([&] { return file_exists(screen); }, 10000)) << "no picture was shown";
    GreyImage first = read_png(screen);
    ASSERT_EQ(first.width, 640);
    std::string why;
    EXPECT_TRUE(picture_shown(desktop, id, first, false, &why)) << "the sixel image is not the saved screen: " << why;
    keep_screenshot(desktop, id, "sixel-xterm-vt340.png");

    desktop.key(id, "S");
    GreyImage solution;
    ASSERT_TRUE(wait_until([&] {
        solution = read_png(screen);
        return solution.width == 640 && !same_pixels(solution, first);
    }, 10000)) << "the solution was not drawn";
    EXPECT_TRUE(picture_shown(desktop, id, solution, false, &why))
        << "the solution's sixel image is not the saved screen: " << why;

    desktop.key(id, "q");
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/status"); }, 10000));
    EXPECT_EQ(read_file(dir.path + "/status"), "0\n");
    EXPECT_EQ(read_file(dir.path + "/stty.before"), read_file(dir.path + "/stty.after"));
    int x = 0, y = 0;
    EXPECT_FALSE(find_inside(capture_window(desktop, id), solution, &x, &y)) << "the picture stayed on the screen";
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}

namespace {
// A real terminal on the virtual desktop running the program, started by ARGV (with the
// script to run appended) and ENV.
struct RealTerminal {
    const char* name;
    std::vector<std::string> argv;  // up to where the command goes
    std::vector<std::string> env;
    int scale;                      // the picture's whole multiple the terminal should show
    const char* screenshot;
    bool threshold = false;         // the terminal's greys read as the two colours they stand for
};

void expect_picture_pixel_for_pixel(const RealTerminal& t, VirtualDesktop& desktop) {
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    write_run_script(dir.path, screen);
    const std::string title = std::string("wendril-") + t.name + "-" + std::to_string(getpid());
    std::vector<std::string> argv = t.argv;
    for (std::string& a : argv) a = a == "TITLE" ? title : a;
    argv.push_back("sh");
    argv.push_back(dir.path + "/run.sh");
    std::vector<std::string> env = t.env;
    env.push_back("DISPLAY=" + desktop.display);
    BackgroundProcess terminal(argv, env);
    std::string id = desktop.find_window(title, 20000);
    ASSERT_FALSE(id.empty()) << t.name << " did not open";
    ASSERT_TRUE(start_when_drawn(desktop, id, dir.path)) << t.name << " drew nothing";
    desktop.run("xdotool windowfocus --sync " + id + " type hello");
    desktop.key(id, "Return");
    ASSERT_TRUE(wait_until([&] { return file_exists(screen); }, 20000)) << "no picture was shown";
    GreyImage first = read_png(screen);
    ASSERT_EQ(first.width, 640);
    std::string why;
    EXPECT_TRUE(picture_shown(desktop, id, t.scale == 1 ? first : enlarged(first, t.scale), t.threshold, &why))
        << "the image is not the saved screen at scale " << t.scale << ": " << why;
    keep_screenshot(desktop, id, t.screenshot);
    desktop.key(id, "q");
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/status"); }, 10000));
    EXPECT_EQ(read_file(dir.path + "/status"), "0\n");
    EXPECT_EQ(read_file(dir.path + "/stty.before"), read_file(dir.path + "/stty.after"));
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}
}  // namespace

TEST(TerminalDisplay, SixelsFitXtermsGraphicLimitAsWellAsItsWindow) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "xterm"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1600, 1200);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    const std::vector<std::string> xterm = {"xterm", "-ti", "vt340", "-T", "TITLE"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = xterm;
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("-e");
        return argv;
    };
    // 215 x 76 cells of 6 x 13 pixels hold the picture twice over, but xterm shows no sixel
    // image beyond 1000 x 1000 unless told otherwise.
    const RealTerminal cases[] = {
        {"xterm-215x76", with({"-geometry", "215x76"}), {}, 1, "sixel-xterm-215x76.png"},
        {"xterm-215x76-2000", with({"-geometry", "215x76", "-xrm", "XTerm*maxGraphicSize: 2000x2000"}), {}, 2,
         "sixel-xterm-215x76-limit-2000.png"},
        {"xterm-120x45-2000", with({"-geometry", "120x45", "-xrm", "XTerm*maxGraphicSize: 2000x2000"}), {}, 1,
         "sixel-xterm-120x45-limit-2000.png"},
    };
    for (const RealTerminal& t : cases) {
        SCOPED_TRACE(t.name);
        expect_picture_pixel_for_pixel(t, desktop);
    }
}

TEST(TerminalDisplay, KittyGraphicsInKittyShowTheScreenPixelForPixel) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "kitty"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1280, 1024);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    // Software OpenGL: the virtual desktop has no graphics card. Its log is kept: a question it
    // cannot parse shows there as a parse error.
    TempDirectory logs;
    const std::string log = logs.path + "/kitty.log";
    const RealTerminal kitty = {"kitty",
                                {"sh", "-c", "exec \"$@\" 2>" + shell_quote(log), "sh", "kitty", "--config", "NONE", "-o", "initial_window_width=110c", "-o",
                                 "initial_window_height=45c", "-o", "remember_window_size=no", "--title", "TITLE"},
                                {"LIBGL_ALWAYS_SOFTWARE=1"}, 1, "kitty.png", true};
    expect_picture_pixel_for_pixel(kitty, desktop);
    EXPECT_EQ(read_file(log).find("PARSE ERROR"), std::string::npos) << read_file(log);
}
