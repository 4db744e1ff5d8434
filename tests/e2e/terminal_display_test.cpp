// The terminal display in real terminals: the sixel path in a VT340-like xterm and kitty's
// graphics, checked pixel by pixel against the saved screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/support/display_support.h"
#include "tests/support/pty_terminal.h"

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
// With LOG, the run goes through script(1), which keeps every byte the program writes there.
void write_run_script(const std::string& dir, const std::string& screen, const std::string& after_run = "",
                      const std::string& log = "") {
    const std::string test_runs = "kill -0 " + std::to_string(getpid()) + " 2>/dev/null";
    std::string run = "env -u TMUX WENDRIL_DISPLAY=terminal WENDRIL_SCREEN=" + shell_quote(screen) + " " +
                      shell_quote(wendril_binary());
    if (!log.empty()) run = "script -q -e -c " + shell_quote(run) + " " + shell_quote(log);
    std::ofstream(dir + "/run.sh") << "cd " << shell_quote(dir) << "\necho ready\n"
                                   << "while [ ! -e go ] && " << test_runs << "; do sleep 0.1; done\n"
                                   << "stty -g > stty.before\n" << run << "\ncode=$?\nstty -g > stty.after\n"
                                   << after_run << "echo $code > status.part && mv status.part status\n"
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

// "S" pressed in the terminal: the screen file the run saves after it, once it differs from FIRST.
bool solution_saved(VirtualDesktop& desktop, const std::string& id, const std::string& screen, const GreyImage& first,
                    GreyImage* solution) {
    desktop.key(id, "S");
    return wait_until([&] {
        *solution = read_png(screen);
        return solution->width == 640 && !same_pixels(*solution, first);
    }, 10000);
}
}  // namespace

TEST(TerminalDisplay, SixelsInAVt340XtermShowTheScreenPixelForPixel) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "xterm"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1024, 768);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    TempDirectory logs;
    const std::string log = logs.path + "/typescript";
    write_run_script(dir.path, screen, "", log);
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

    GreyImage solution;
    ASSERT_TRUE(solution_saved(desktop, id, screen, first, &solution)) << "the solution was not drawn";
    EXPECT_TRUE(picture_shown(desktop, id, solution, false, &why))
        << "the solution's sixel image is not the saved screen: " << why;

    desktop.key(id, "q");
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/status"); }, 10000));
    EXPECT_EQ(read_file(dir.path + "/status"), "0\n");
    EXPECT_EQ(read_file(dir.path + "/stty.before"), read_file(dir.path + "/stty.after"));
    // The solution was its changed bands alone: a second image, shorter than the first (script
    // writes its log out by the end).
    const std::string bytes = read_file(log);
    std::vector<int> heights;
    for (std::size_t at = bytes.find("\x1bP0;1;0q\""); at != std::string::npos; at = bytes.find("\x1bP0;1;0q\"", at + 1)) {
        int pan = 0, pad = 0, width = 0, height = 0;
        if (std::sscanf(bytes.c_str() + at + 9, "%d;%d;%d;%d", &pan, &pad, &width, &height) == 4) heights.push_back(height);
    }
    ASSERT_EQ(heights.size(), 2u) << "not one sixel for the picture and one for the solution";
    EXPECT_LT(heights[1], heights[0]) << "the solution was drawn whole";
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
    bool solution = false;          // "S" too: the solution drawn over the picture, checked the same way
    std::string after_run;          // shell lines the run script runs after the program ends
};

void expect_picture_pixel_for_pixel(const RealTerminal& t, VirtualDesktop& desktop) {
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    write_run_script(dir.path, screen, t.after_run);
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
    if (t.solution) {
        GreyImage solution;
        ASSERT_TRUE(solution_saved(desktop, id, screen, first, &solution)) << "the solution was not drawn";
        EXPECT_TRUE(picture_shown(desktop, id, t.scale == 1 ? solution : enlarged(solution, t.scale), t.threshold, &why))
            << "the solution is not the saved screen at scale " << t.scale << ": " << why;
    }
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
        {"xterm-215x76", with({"-geometry", "215x76"}), {}, 1, "sixel-xterm-215x76.png", false, false, ""},
        {"xterm-215x76-2000", with({"-geometry", "215x76", "-xrm", "XTerm*maxGraphicSize: 2000x2000"}), {}, 2,
         "sixel-xterm-215x76-limit-2000.png", false, false, ""},
        {"xterm-120x45-2000", with({"-geometry", "120x45", "-xrm", "XTerm*maxGraphicSize: 2000x2000"}), {}, 1,
         "sixel-xterm-120x45-limit-2000.png", false, false, ""},
    };
    for (const RealTerminal& t : cases) {
        SCOPED_TRACE(t.name);
        expect_picture_pixel_for_pixel(t, desktop);
    }
}

namespace {
// After the run, in kitty: the replies to placing images 1 and 2, in the main screen and in the
// alternate one, up to the device attributes that end them, into the file IMAGES.
std::string kitty_images_script(const std::string& images) {
    return R"(stty raw -echo
printf '\033_Ga=p,i=1\033\\\033_Ga=p,i=2\033\\\033[?1049h\033_Ga=p,i=1\033\\\033_Ga=p,i=2\033\\\033[?1049l\033[c'
python3 -c '
import os, re, sys
b = b""
while not re.search(rb"\033\[\?[0-9;]*c$", b): b += os.read(0, 1)
sys.stdout.buffer.write(b)' > )" + shell_quote(images) + R"(
stty sane
)";
}
}  // namespace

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
                                {"LIBGL_ALWAYS_SOFTWARE=1"}, 1, "kitty.png", true, true,
                                kitty_images_script(logs.path + "/images")};
    expect_picture_pixel_for_pixel(kitty, desktop);
    EXPECT_EQ(read_file(log).find("PARSE ERROR"), std::string::npos) << read_file(log);
    // Placing image 1 or 2 again, in either screen, finds nothing: kitty kept no image.
    const std::string images = read_file(logs.path + "/images");
    EXPECT_EQ(occurrences(images, "ENOENT"), 4) << images;
    EXPECT_EQ(images.find(";OK"), std::string::npos) << images;
}

TEST(TerminalDisplay, SixelsInMltermShowThePictureAndTheSolutionPixelForPixel) {
    std::string missing = missing_tools({"Xvfb", "xdotool", "import", "mlterm"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    VirtualDesktop desktop(1600, 1200);
    ASSERT_FALSE(desktop.display.empty()) << "Xvfb did not start";
    // mlterm answers the sixel-limit question with an error: its window is the limit, and a
    // large one holds the picture twice over.
    const RealTerminal cases[] = {
        {"mlterm-120x45", {"mlterm", "-T", "TITLE", "-g", "120x45", "-e"}, {}, 1, "sixel-mlterm-120x45.png", false, true, ""},
        {"mlterm-132x54", {"mlterm", "-T", "TITLE", "-g", "132x54", "-e"}, {}, 2, "sixel-mlterm-132x54.png", false, true, ""},
    };
    for (const RealTerminal& t : cases) {
        SCOPED_TRACE(t.name);
        expect_picture_pixel_for_pixel(t, desktop);
    }
}
