// The window display on a virtual X desktop: its size, its pixels against the saved .png
// screen, its keys, closing it, and the failure path where no window can be had.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/display_support.h"

namespace {
// One run with the window display, its screen saved as .png beside it.
struct WindowRun {
    // Members are built in this order and destroyed in reverse: screen and run both take their
    // paths from dir, so dir must come first, and the run is gone before its directory is.
    TempDirectory dir;
    std::string screen = dir.path + "/screen.png";
    BackgroundRun run;
    std::string id;
    // The line "hello" answers the seed question, so runs started here draw from the same seed and
    // their pictures can be compared with each other.
    WindowRun(VirtualDesktop& desktop, const std::vector<std::string>& args = {})
        : run(RunOptions{args, "hello\n",
                         {"DISPLAY=" + desktop.display, "WAYLAND_DISPLAY=", "WENDRIL_DISPLAY=window",
                          "WENDRIL_SCREEN=" + dir.path + "/screen.png"},
                         dir.path}) {
        // A constructor cannot use ASSERT, so a window that never came shows as an empty id. Tests
        // check id before they use it; the pid keeps another run's window of the same title from
        // being taken.
        id = desktop.find_window("WENDRIL", 10000, run.pid);
    }
    // The saved screen once the program waits for a key.
    GreyImage saved() {
        // A timeout is not reported here. The read goes ahead, and the caller finds out from the
        // picture's size or pixels.
        wait_until([&] { return file_exists(screen); }, 10000);
        return read_png(screen);
    }
};

// The window's pixels once they have become IMAGE, or what they are after a while.
GreyImage shown_as(VirtualDesktop& desktop, const std::string& id, const GreyImage& image) {
    GreyImage shot;
    // The wait's result is dropped on purpose: shot lives outside the lambda and keeps the last
    // capture, so callers compare it once more and fail there when the picture never came.
    wait_until(
        [&] {
            shot = capture_window(desktop, id);
            return same_pixels(shot, image);
        },
        5000);
    return shot;
}

// Each test on a virtual desktop of its own, 1024 x 768 unless the fixture says otherwise.
class WindowDisplay : public ::testing::Test {
protected:
    // Empty until SetUp, because the size comes from a virtual method, which a base constructor
    // could not call in its overridden form. desktop() may be used only after the emplace.
    std::optional<VirtualDesktop> started;
    VirtualDesktop& desktop() { return *started; }

    // Fixtures for other desktops override this alone; the choice of scale in the program is then
    // tested through the room it finds.
    virtual std::pair<int, int> desktop_size() const { return {1024, 768}; }
    void SetUp() override {
        const std::string missing = missing_tools({"Xvfb", "xdotool", "import"});
        // The skip returns from SetUp at once and the test body does not run, so the empty
        // optional is never dereferenced.
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
        const auto [width, height] = desktop_size();
        started.emplace(width, height);
        ASSERT_FALSE(desktop().display.empty()) << "Xvfb did not start";
    }
};

class WindowOnALargeDesktop : public WindowDisplay {
    std::pair<int, int> desktop_size() const override { return {2560, 1600}; }
};

// Leaves room for the 1400 x 1000 window that the resize test asks for.
class WindowOnAMidSizeDesktop : public WindowDisplay {
    std::pair<int, int> desktop_size() const override { return {1600, 1200}; }
};

// Waits for the program to save a picture other than BEFORE. After 10 seconds it returns the last
// one read, which may still equal BEFORE, so a caller that needs the change must check it.
GreyImage next_saved(WindowRun& w, const GreyImage& before) {
    GreyImage now;
    wait_until(
        [&] {
            now = read_png(w.screen);
            // The width test turns away a read that gave no full screen; without it, a failed read
            // would count as a changed picture.
            return now.width == 640 && !same_pixels(now, before);
        },
        10000);
    return now;
}
}  // namespace

TEST_F(WindowDisplay, ShowsTheSavedScreenAnswersSAndEndsOnAKey) {
    WindowRun w(desktop());
    ASSERT_FALSE(w.id.empty()) << "no window titled WENDRIL: " << w.run.err();
    int width = 0, height = 0;
    ASSERT_TRUE(desktop().window_size(w.id, &width, &height))
        << desktop().run("xdotool getwindowgeometry --shell " + w.id + " 2>&1") << "[" << w.id
        << "]";
    // 1024 x 768 holds the 640 x 480 screen once: doubled it would need 1280 columns.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    GreyImage first = w.saved();
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(first.height, 480);
    EXPECT_TRUE(same_pixels(shown_as(desktop(), w.id, first), first));

    desktop().key(w.id, "S");
    // The file is awaited first and the window second: the new file supplies the pixels that the
    // window is then compared with.
    GreyImage solution = next_saved(w, first);
    ASSERT_FALSE(same_pixels(solution, first)) << "the solution pass was not drawn";
    EXPECT_TRUE(same_pixels(shown_as(desktop(), w.id, solution), solution));

    desktop().key(w.id, "x");
    ASSERT_TRUE(w.run.wait(10000)) << "a key after the solution did not end the run";
    EXPECT_EQ(w.run.status, 0);
    EXPECT_EQ(w.run.err(), "");
    // A timeout of 0 makes each find_window a single look, and wait_until repeats it, since the
    // desktop may drop the window a little after the process has ended.
    EXPECT_TRUE(
        wait_until([&] { return desktop().find_window("WENDRIL", 0, w.run.pid).empty(); }, 3000))
        << "the window stayed";
    EXPECT_FALSE(file_exists(w.dir.path + "/WENDRIL.MEM"));
    // The prompt stays with the terminal the program was started from.
    EXPECT_NE(w.run.out().find("Random number seed?  "), std::string::npos);
}

TEST_F(WindowOnALargeDesktop, TheScreenGrowsByAWholeMultiple) {
    WindowRun w(desktop());
    ASSERT_FALSE(w.id.empty()) << w.run.err();
    int width = 0, height = 0;
    ASSERT_TRUE(desktop().window_size(w.id, &width, &height));
    // The division rounds down, so the two checks of size below catch a window that is no whole
    // multiple: 1300 wide gives scale 2, and 1280 is not 1300.
    const int scale = width / 640;
    EXPECT_GE(scale, 2);
    EXPECT_EQ(width, 640 * scale);
    EXPECT_EQ(height, 480 * scale);
    GreyImage big = enlarged(w.saved(), scale);
    EXPECT_TRUE(same_pixels(shown_as(desktop(), w.id, big), big))
        << "not a crisp enlargement of the saved screen";
}

TEST_F(WindowDisplay, InvertShowsTheScreenReversed) {
    GreyImage plain;
    {
        // The block ends the first run and removes its directory before the second run opens its
        // window.
        WindowRun w(desktop());
        ASSERT_FALSE(w.id.empty()) << w.run.err();
        GreyImage saved = w.saved();
        plain = shown_as(desktop(), w.id, saved);
        // The reversed picture is computed from this capture, so it must first be known to be
        // right; a capture taken too early would make the second half compare against nonsense.
        ASSERT_TRUE(same_pixels(plain, saved));
        desktop().key(w.id, "x");
        ASSERT_TRUE(w.run.wait(10000));
    }
    WindowRun w(desktop(), {"invert"});
    ASSERT_FALSE(w.id.empty()) << w.run.err();
    // Compared with the first run's window and not with a file of the second run, so both runs
    // have to draw the same picture from the same seed.
    GreyImage reversed = inverted(plain);
    EXPECT_TRUE(same_pixels(shown_as(desktop(), w.id, reversed), reversed));
    desktop().key(w.id, "x");
    EXPECT_TRUE(w.run.wait(10000));
}

TEST_F(WindowOnAMidSizeDesktop, IsDrawnAgainWhenShownAgainOrResized) {
    WindowRun w(desktop());
    ASSERT_FALSE(w.id.empty()) << w.run.err();
    int width = 0, height = 0;
    ASSERT_TRUE(desktop().window_size(w.id, &width, &height));
    // The window's starting scale is left to the program; the test only needs to know it to
    // enlarge the saved screen alike.
    const int scale = width / 640;
    GreyImage saved = enlarged(w.saved(), scale);
    ASSERT_TRUE(same_pixels(shown_as(desktop(), w.id, saved), saved));

    // Without a backing store an unmapped window loses its pixels; mapping it again exposes it.
    desktop().run("xdotool windowunmap --sync " + w.id + " windowmap --sync " + w.id);
    EXPECT_TRUE(same_pixels(shown_as(desktop(), w.id, saved), saved))
        << "not drawn again after being exposed";

    // A size that is no whole multiple: the largest multiple that fits, centred, black around it.
    desktop().run("xdotool windowsize --sync " + w.id + " 1400 1000");
    // 1400 / 640 and 1000 / 480 both round down to 2, so the picture is 1280 x 960, with margins
    // of 60 at the left and right and 20 above and below.
    GreyImage two = enlarged(read_png(w.screen), 2);
    GreyImage shot;
    int x = -1, y = -1;
    EXPECT_TRUE(wait_until(
        [&] {
            shot = capture_window(desktop(), w.id);
            // The width comes first so that a capture from before the resize is passed over; the
            // position then tells a centred picture from one left in a corner.
            return shot.width == 1400 && find_inside(shot, two, &x, &y) && x == (1400 - 1280) / 2 &&
                   y == (1000 - 960) / 2;
        },
        5000))
        << "found at " << x << ", " << y << " in " << shot.width << " x " << shot.height;
    // The check above lets the test go on after a failure, and in a smaller capture pixel 1399,
    // 999 would lie outside the image. Both corners are in the margin, as the picture covers 60 to
    // 1339 across and 20 to 979 down.
    if (shot.width == 1400) {
        EXPECT_EQ(shot.at(0, 0), 0);
        EXPECT_EQ(shot.at(1399, 999), 0);
    }
    desktop().key(w.id, "x");
    EXPECT_TRUE(w.run.wait(10000));
}

TEST_F(WindowDisplay, ClosingTheWindowEndsTheRun) {
    // Closing ends the process, so each case needs a run of its own.
    for (bool after_solution : {false, true}) {
        SCOPED_TRACE(after_solution ? "closed after S" : "closed at the first picture");
        WindowRun w(desktop());
        ASSERT_FALSE(w.id.empty()) << w.run.err();
        GreyImage first = w.saved();
        if (after_solution) {
            desktop().key(w.id, "S");
            // Used just as a wait: the window is closed after the solution has been saved, not
            // while the S is still on its way.
            next_saved(w, first);
        }
        ASSERT_TRUE(desktop().close_window(w.id));
        ASSERT_TRUE(w.run.wait(10000)) << "closing the window did not end the run";
        EXPECT_EQ(w.run.status, 0);
        EXPECT_FALSE(file_exists(w.dir.path + "/WENDRIL.MEM"));
    }
}

TEST_F(WindowDisplay, ASignalWhileTheWindowIsOpenEndsCleanly) {
    for (int signal_number : ending_signals()) {
        SCOPED_TRACE(signal_name(signal_number));
        WindowRun w(desktop());
        ASSERT_FALSE(w.id.empty()) << w.run.err();
        w.saved();
        // The file has to be there before the signal, or its absence afterwards would prove
        // nothing.
        ASSERT_TRUE(file_exists(w.dir.path + "/WENDRIL.MEM"));
        kill(w.run.pid, signal_number);
        ASSERT_TRUE(w.run.wait(10000));
        // The process must end by the signal itself, so that its parent sees what stopped it;
        // cleaning up and then exiting with a status would fail here.
        EXPECT_EQ(w.run.end_signal, signal_number) << "exit status " << w.run.status;
        EXPECT_TRUE(wait_until(
            [&] { return desktop().find_window("WENDRIL", 0, w.run.pid).empty(); }, 3000))
            << "the window stayed";
        EXPECT_FALSE(file_exists(w.dir.path + "/WENDRIL.MEM"));
    }
}

TEST_F(WindowDisplay, ADesktopThatGoesAwayLeavesNothingBehind) {
    WindowRun w(desktop());
    ASSERT_FALSE(w.id.empty()) << w.run.err();
    w.saved();
    ASSERT_TRUE(file_exists(w.dir.path + "/WENDRIL.MEM"));
    // The X library ends the process on its own when its connection is lost.
    kill(desktop().pid, SIGKILL);
    ASSERT_TRUE(w.run.wait(10000));
    EXPECT_NE(w.run.status, 0);
    // The file has to go although the program never gets back from its wait for a key.
    EXPECT_FALSE(file_exists(w.dir.path + "/WENDRIL.MEM"));
}

TEST(WithoutAWindow, TheRunSaysVgaNotPresentAndWhy) {
    TempDirectory dir;
    // A library of SDL2's name that cannot be loaded stands for a machine without the runtime.
    const std::string fake = dir.path + "/lib";
    // The file holds plain text under the library's name, so the loader finds it and cannot load
    // it.
    ASSERT_EQ(system(("mkdir -p " + shell_quote(fake) + " && echo broken > " + shell_quote(fake + "/libSDL2-2.0.so.0")).c_str()), 0);
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* reason;
    };
    // The last two cases share an unreachable display and differ in the library path. The reason
    // expected in the last one names the library, so that failure has to be met before the display
    // is tried.
    const Case cases[] = {
        {"no desktop", {"DISPLAY=", "WAYLAND_DISPLAY="}, "no desktop session"},
        {"desktop not reachable", {"DISPLAY=:64999", "WAYLAND_DISPLAY="}, "DISPLAY=:64999 cannot be reached"},
        {"no SDL2 runtime", {"DISPLAY=:64999", "WAYLAND_DISPLAY=", "LD_LIBRARY_PATH=" + fake}, "libSDL2-2.0.so.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, but each checks that WENDRIL.MEM is gone, so a file left
        // behind is caught in the case that left it.
        RunOptions options{{}, "hello\n", c.env, dir.path};
        options.env.push_back("WENDRIL_DISPLAY=window");
        options.env.push_back("WENDRIL_SCREEN=");
        ProgramResult r = run_program(options);
        EXPECT_EQ(r.status, 0);
        const std::string tail = "? VGA not present\n";
        // Guards the substr below: with output shorter than the 18 characters of tail, the
        // unsigned subtraction would wrap round and substr would throw.
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        // rfind with position 0 looks at the start alone, so this asks whether the text begins
        // with the prefix.
        EXPECT_EQ(r.err.rfind("wendril: cannot open the window display: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // The first newline must also be the last character. Empty text would pass, as both sides
        // wrap to the same value, but the prefix check has already failed then.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST_F(WindowDisplay, TheTerminalNamesTheWindowAndItsKeysCountToo) {
    if (!tool_available("tmux")) GTEST_SKIP() << "needs tmux (scripts/install-deps installs it)";
    TempDirectory dir;
    const std::string screen = dir.path + "/screen.png";
    PaneRun run(dir.path, {}, {"DISPLAY=" + desktop().display, "WENDRIL_DISPLAY=window", "WENDRIL_SCREEN=" + screen});
    ASSERT_TRUE(run.pane->started);
    // Typing starts after the prompt is seen, so that the keys answer the question.
    ASSERT_TRUE(run.wait_for_prompt());
    run.pane->type("hello");
    run.pane->key("Enter");
    // No pid is given, since the program is started inside the tmux pane; the desktop belongs to
    // this test alone, so the title is enough.
    ASSERT_FALSE(desktop().find_window("WENDRIL", 10000).empty()) << "no window";
    EXPECT_TRUE(wait_until([&] { return run.pane->screen().find("the picture is in the window \"WENDRIL\"") != std::string::npos; },
                           5000))
        << run.pane->screen();
    GreyImage first;
    // The assignment inside the condition keeps the read that passed, and a file that exists but
    // does not yet read as 640 wide is tried again.
    ASSERT_TRUE(wait_until([&] { return file_exists(screen) && (first = read_png(screen)).width == 640; }, 10000));
    // "S" typed in the terminal draws the solution; an arrow there ends the run, all of it read.
    run.pane->key("S");
    EXPECT_TRUE(wait_until([&] {
        GreyImage now = read_png(screen);
        return now.width == 640 && !same_pixels(now, first);
    }, 10000)) << "the terminal's S did not count";
    run.pane->key("Up");
    ASSERT_TRUE(run.ended(10000)) << run.pane->screen();
    EXPECT_EQ(run.status(), 0);
    EXPECT_TRUE(run.settings_restored());
    // An arrow key arrives as several bytes, beginning with escape. Had the program taken just the
    // first, the rest would turn up here as input to the shell.
    EXPECT_EQ(run.left_for_shell(), "");
}

// 1400 x 1000: the window holds the picture once, the whole screen twice.
class WindowOnADesktopTwiceAsTall : public WindowDisplay {
    std::pair<int, int> desktop_size() const override { return {1400, 1000}; }
};

TEST_F(WindowOnADesktopTwiceAsTall, F11AndAltEnterFillTheScreenAndBackAndAreNoKeyOfTheRun) {
    // Fullscreen is the window manager's to give: a small one that does it, where it is installed.
    std::optional<BackgroundProcess> manager;
    TempDirectory marks;
    const bool managed = tool_available("openbox");
    if (managed) {
        // openbox runs the startup command once it is up, and the file that this creates is the
        // sign to go on. A window opened earlier could ask for fullscreen with nobody there to
        // grant it.
        manager.emplace(std::vector<std::string>{"openbox", "--startup", "touch " + shell_quote(marks.path + "/up")},
                        std::vector<std::string>{"DISPLAY=" + desktop().display});
        ASSERT_TRUE(wait_until([&] { return file_exists(marks.path + "/up"); }, 10000)) << "openbox did not start";
    } else {
        std::printf("no openbox: F11 and Alt+Enter are checked as no key of the run only\n");
    }
    // INVERT: around the picture lies its white paper, never a line.
    WindowRun w(desktop(), {"INVERT"});
    ASSERT_FALSE(w.id.empty()) << w.run.err();
    const GreyImage saved = w.saved();
    ASSERT_EQ(saved.width, 640);
    for (const char* key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(key);
        // With no manager the size cannot change, so what remains to check is that the run is
        // still going half a second after the key.
        if (!managed) {
            desktop().key(w.id, key);
            EXPECT_FALSE(w.run.wait(500)) << "the key ended the run";
            continue;
        }
        int width = 0, height = 0;
        ASSERT_TRUE(desktop().window_size(w.id, &width, &height));
        // The keys work on one window in turn: F11 takes it from 640 to 1400 wide, then Alt+Enter
        // brings it back, so the expected scale is 2 and then 1.
        const bool was_full = width == 1400;
        desktop().key(w.id, key);
        const int scale = was_full ? 1 : 2;
        ASSERT_TRUE(wait_until([&] {
            return desktop().window_size(w.id, &width, &height) && (width == 1400) != was_full;
        }, 5000)) << "the window did not change to or from the screen's size: " << width << " x " << height;
        GreyImage expected = enlarged(saved, scale);
        GreyImage shot;
        int x = -1, y = -1;
        EXPECT_TRUE(wait_until([&] {
            shot = capture_window(desktop(), w.id);
            return find_inside(shot, expected, &x, &y);
        }, 5000)) << "not the picture at a whole multiple: " << how_part_differs(shot, expected);
        // Centred in both states: at full size the offsets are 60 and 20, in the plain window 0
        // and 0.
        EXPECT_EQ(x, (shot.width - expected.width) / 2);
        EXPECT_EQ(y, (shot.height - expected.height) / 2);
        // Counts the pixels outside the picture that are not white. At full size the margin has
        // 1400 x 1000 - 1280 x 960 = 171200 pixels; in the plain window it has none.
        int dark_margin = 0;
        for (int py = 0; py < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px) {
                bool inside = px >= x && px < x + expected.width && py >= y && py < y + expected.height;
                if (!inside && shot.at(px, py) != 255) ++dark_margin;
            }
        EXPECT_EQ(dark_margin, 0) << "dark pixels around the INVERT picture";
        // One look without waiting is enough, as the waits above have given the key time to act.
        EXPECT_FALSE(w.run.wait(0)) << "the key ended the run";
    }
    // An ordinary key must still end the run, which shows that the two fullscreen keys left its
    // input working.
    desktop().key(w.id, "x");
    ASSERT_TRUE(w.run.wait(10000));
    EXPECT_EQ(w.run.status, 0);
    EXPECT_EQ(w.run.err(), "");
}
