// The program on a terminal played by the test: answers that come late, garbled, in floods or
// with figures out of all bounds, or none at all; keys typed while it asks; TERM=dumb and
// NO_COLOR; and the line that says why no display could be opened.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/support.h"

namespace {
const std::string DEVICE_ATTRIBUTES_QUESTION = "\x1b[c";
const std::string ALTERNATE_SCREEN = "\x1b[?1049h";
const std::string VGA_NOT_PRESENT = "? VGA not present";

bool up_to_the_questions(PtyRun& run) {
    if (!run.wait_for("Random number seed?", 10000)) return false;
    run.send("hello\r");
    return run.wait_for(DEVICE_ATTRIBUTES_QUESTION, 10000);
}

// Up to the questions, then ANSWER after DELAY_MS: where the alternate screen begins, npos if it never does.
std::size_t answered(PtyRun& run, const std::string& answer, int delay_ms = 0) {
    if (run.pid <= 0 || !up_to_the_questions(run)) return std::string::npos;
    const std::size_t asked_at = run.output.size();
    if (delay_ms > 0) run.wait_for("\x01 not written", delay_ms);
    run.send(answer);
    if (!run.wait_for(ALTERNATE_SCREEN, 10000, asked_at)) return std::string::npos;
    return run.output.find(ALTERNATE_SCREEN, asked_at);
}

// Any SGR sequence that sets a colour: 30-49 and 90-107, 38;... and 48;... among them.
bool sets_a_colour(const std::string& text) {
    for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 2)) {
        std::size_t end = text.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || text[end] != 'm') continue;
        std::size_t start = at + 2;
        while (start < end) {
            std::size_t stop = text.find_first_of(";:", start);
            if (stop == std::string::npos || stop > end) stop = end;
            int n = std::atoi(text.substr(start, stop - start).c_str());
            if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) return true;
            start = stop + 1;
        }
    }
    return false;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}
}  // namespace

TEST(HostileTerminal, AnswersAreNeverKeysAndFiguresOutOfBoundsAreNotBelieved) {
    const std::string sane = "\x1b[3;1R\x1b[6;16;8t\x1b[?2;0;1000;1000S\x1b[?62;4;22c";
    struct Case {
        const char* name;
        std::string answer;
        int delay_ms;
        int columns, rows, x_pixels, y_pixels;
        bool sixels_expected;
        bool waits_for_a_key;  // the answer holds no key, so the run waits for one; else it ends
    };
    const Case cases[] = {
        {"silent", "", 0, 80, 24, 0, 0, false, true},
        {"answers at once", sane, 0, 100, 40, 0, 0, true, true},
        {"answers after the timeout", sane, 800, 100, 40, 0, 0, false, true},
        {"out of bounds", "\x1b[99999;99999R\x1b[6;10000;10000t\x1b[?2;0;99999999999999999999;65536S\x1b[?62;4c", 0,
         65535, 65535, 65535, 65535, false, true},
        {"kitty's figures out of bounds", "\x1b_Gi=31;OK\x1b\\\x1b[6;65536;65536t\x1b[?62;22c", 0, 80, 24, 65535, 65535,
         false, true},
        {"a flood of answers", repeated("\x1b[6;16;8t\x1b[?2;0;1000;1000S\x1b[?62;4c", 4000), 0, 100, 40, 0, 0, true, true},
        {"garbled", "\x1b[2;\x1b[6;;t\x1b[?2;0;;S\x1b_Gi=31\x1b[?6\x01" "2;4c\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;R\x1b[?62;4c", 0,
         80, 24, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, {}, c.columns, c.rows, c.x_pixels, c.y_pixels);
        const std::size_t picture_at = answered(run, c.answer, c.delay_ms);
        ASSERT_NE(picture_at, std::string::npos) << run.output << run.error();
        if (c.waits_for_a_key) {
            run.wait_for("\x01 not written", 600);
            EXPECT_FALSE(run.ended(0)) << "an answer was taken for a key";
        }
        EXPECT_EQ(run.output.find("\x1bP", picture_at) != std::string::npos, c.sixels_expected);
        // What is not an answer is a key: a broken sequence ends the run by itself.
        if (c.waits_for_a_key) run.send("q");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_TRUE(run.settings_restored());
        EXPECT_EQ(run.unread_input(), 0) << "bytes left for the shell";
        EXPECT_EQ(occurrences(run.output, DEVICE_ATTRIBUTES_QUESTION), 1) << "asked more than once";
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST(HostileTerminal, NoAnswerMakesAnEnormousPicture) {
    // The largest image, kitty's 1280 x 960, is 6.6 MB of base64; the largest block picture,
    // 320 x 240 cells, well under 1 MB. Figures that made 6.5 GB, 12 GB of memory or an
    // overflow in libchafa must make no more than that.
    constexpr std::size_t MOST_BYTES = 16u << 20;
    const std::string kitty = "\x1b_Gi=31;OK\x1b\\";
    const std::string blocks = "\xe2\x96", sixels = "\x1bP", kitty_image = "\x1b_Ga=T";
    struct Case {
        const char* name;
        int columns, rows, x_pixels, y_pixels;
        std::string answer;
        const std::string& drawn;  // how the picture is drawn: blocks, sixels or a kitty image
    };
    const Case cases[] = {
        {"kitty, cells of 256 x 512 in 200 x 60", 200, 60, 0, 0, "\x1b[6;512;256t" + kitty + "\x1b[?62;22c", blocks},
        {"kitty, 65280 x 65024 pixels in 255 x 127 cells", 255, 127, 65280, 65024, kitty + "\x1b[?62;22c", blocks},
        {"sixels up to 12000 x 12000, 65280 x 65024 pixels", 255, 127, 65280, 65024, "\x1b[?2;0;12000;12000S\x1b[?62;4;22c",
         blocks},
        {"a sixel limit smaller than a cell", 80, 24, 0, 0, "\x1b[6;20;10t\x1b[?2;0;6;6S\x1b[?62;4;22c", blocks},
        {"a sixel limit one pixel wide", 100, 40, 0, 0, "\x1b[6;16;8t\x1b[?2;0;1;16384S\x1b[?62;4;22c", blocks},
        {"cells under 2 pixels, then an answer of 256 x 512", 255, 127, 255, 127, "\x1b[6;512;256t" + kitty + "\x1b[?62;22c",
         blocks},
        {"kitty in the largest window believed", 2000, 1000, 16000, 16000, kitty + "\x1b[?62;22c", kitty_image},
        {"sixels up to 16384 in the largest window believed", 2000, 1000, 16000, 16000,
         "\x1b[?2;0;16384;16384S\x1b[?62;4;22c", sixels},
        {"blocks in the largest window", 2000, 1000, 0, 0, "\x1b[?62;22c", blocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, {}, c.columns, c.rows, c.x_pixels, c.y_pixels);
        const std::size_t picture_at = answered(run, c.answer);
        ASSERT_NE(picture_at, std::string::npos) << run.output << run.error();
        // Read until the picture is complete or too large, then the key, then to the end.
        auto read_while = [&](auto more) {
            while (more() && run.output.size() < MOST_BYTES) run.pump(300);
        };
        std::size_t before = 0;
        read_while([&] { return run.output.find(c.drawn, picture_at) == std::string::npos && !run.ended(0); });
        read_while([&] { return before != run.output.size() && (before = run.output.size(), true); });
        ASSERT_LT(run.output.size(), MOST_BYTES) << "the picture grew past " << MOST_BYTES << " bytes";
        EXPECT_NE(run.output.find(c.drawn, picture_at), std::string::npos) << "not drawn as expected";
        if (&c.drawn == &blocks) {
            EXPECT_EQ(run.output.find(sixels, picture_at), std::string::npos);
            EXPECT_EQ(run.output.find(kitty_image, picture_at), std::string::npos);
            // One move to the start of each row: at most 240 rows, and 320 columns in the middle.
            const std::string picture = run.output.substr(picture_at);
            std::smatch first;
            const std::regex move("\x1b\\[([0-9]+);([0-9]+)H");
            ASSERT_TRUE(std::regex_search(picture, first, move));
            EXPECT_GE(std::stoi(first[2]), (c.columns - 320) / 2 + 1) << "wider than 320 columns";
            EXPECT_LE(std::distance(std::sregex_iterator(picture.begin(), picture.end(), move), std::sregex_iterator()), 240);
        }
        run.send("q");
        read_while([&] { return !run.ended(20); });
        ASSERT_LT(run.output.size(), MOST_BYTES) << "the picture grew past " << MOST_BYTES << " bytes";
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_EQ(run.error(), "");
        EXPECT_TRUE(run.settings_restored());
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"stderr"}) << "left behind";
        std::printf("%s: %zu bytes\n", c.name, run.output.size() - picture_at);
    }
}

TEST(HostileTerminal, TypingWhileTheTerminalIsAskedDoesNotStretchTheWait) {
    TempDirectory dir;
    PtyRun run(dir.path, {});
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(up_to_the_questions(run));
    // A key every 30 ms and no answer: the picture comes while the typing goes on.
    bool shown = false;
    for (int k = 0; k < 150 && !shown; ++k) {
        run.send("x");
        shown = run.wait_for(ALTERNATE_SCREEN, 30);
    }
    EXPECT_TRUE(shown) << "the wait for the answer began again with every key";
    ASSERT_TRUE(run.ended(10000));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.settings_restored());
}

TEST(HostileTerminal, ALateAnswerBrokenByAPauseIsStillNoKey) {
    // The answers come after the wait for them, and a pause longer than any key's splits the
    // device attributes: what follows the pause finishes the answer while answers are due, and
    // becomes keys only once that window has closed.
    struct Case {
        const char* name;
        int second_half_after_ms;  // from the questions
        bool ends_the_picture;
    };
    const Case cases[] = {{"within the window", 700, false}, {"after the window", 3600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, {});
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(up_to_the_questions(run));
        const std::size_t asked_at = run.output.size();
        ASSERT_TRUE(run.wait_for(ALTERNATE_SCREEN, 10000, asked_at)) << "the picture waited for the answer";
        run.wait_for("\x01 not written", 500);
        run.send("\x1b[?62;");
        run.wait_for("\x01 not written", c.second_half_after_ms - 500);
        run.send("4c");
        run.wait_for("\x01 not written", 400);
        EXPECT_EQ(run.ended(0), c.ends_the_picture) << "an answer's rest was taken for a key";
        run.send("q");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_TRUE(run.settings_restored());
    }
}

TEST(HostileTerminal, ADumbTerminalGetsNoControlSequenceAndNoTerminalDisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {"TERM=dumb, chosen automatically", {"TERM=dumb", "WENDRIL_DISPLAY="}},
        {"TERM unset, chosen automatically", {"TERM=", "WENDRIL_DISPLAY="}},
        {"TERM=dumb, the terminal asked for", {"TERM=dumb", "WENDRIL_DISPLAY=terminal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, c.env);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000));
        run.send("hello\r");
        ASSERT_TRUE(run.ended(10000)) << run.output;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "a control sequence went out";
        EXPECT_NE(run.output.find(VGA_NOT_PRESENT), std::string::npos);
        EXPECT_NE(run.error().find("TERM"), std::string::npos) << "no word why: " << run.error();
        EXPECT_TRUE(run.settings_restored());
    }
}

TEST(HostileTerminal, NoColorDrawsTheBlockPictureInTheTerminalsOwnColours) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool colours;
    };
    const Case cases[] = {{"colours", {}, true}, {"NO_COLOR", {"NO_COLOR=1"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, c.env, 100, 40);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(up_to_the_questions(run));
        ASSERT_TRUE(run.wait_for(ALTERNATE_SCREEN, 10000));
        const std::size_t picture_at = run.output.find(ALTERNATE_SCREEN);
        // The picture is complete once nothing more comes.
        run.pump_until_quiet(300);
        const std::string picture = run.output.substr(picture_at);
        EXPECT_GT(picture.size(), 1000u) << "no picture";
        EXPECT_EQ(sets_a_colour(picture), c.colours);
        run.send("q");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0);
    }
}

TEST(DisplayChoice, WhenNoDisplayCanBeChosenOneLineSaysWhy) {
    TempDirectory dir;
    RunOptions options;
    options.directory = dir.path;
    options.input = "hello\nq";
    options.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "WENDRIL_DISPLAY=", "WENDRIL_SCREEN="};
    ProgramResult automatic = run_program(options);
    EXPECT_EQ(automatic.status, 0);
    EXPECT_EQ(automatic.err,
              "wendril: no display: no desktop is reachable (DISPLAY and WAYLAND_DISPLAY are unset); "
              "standard output is not a terminal\n");
    const std::string last_line = VGA_NOT_PRESENT + "\n";
    ASSERT_GE(automatic.out.size(), last_line.size());
    EXPECT_EQ(automatic.out.substr(automatic.out.size() - last_line.size()), last_line);

    options.env.push_back("WENDRIL_DISPLAY=none");
    ProgramResult none = run_program(options);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "") << "nothing extra when no display was asked for";
}

TEST(HostileTerminal, ATerminalIsAskedOnlyWhatItCanParse) {
    const std::string KITTY = "\x1b_G", SIXEL_SIZE = "\x1b[?2;1;0S";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool kitty_asked, sixel_size_asked;
    };
    // tmux and GNU screen take an APC string for a pane title; kitty logs the sixel question as
    // a parse error. Every other terminal is asked everything, in one round.
    const Case cases[] = {
        {"xterm", {}, true, true},
        {"tmux", {"TMUX=/tmp/tmux-0/default,1,0"}, false, false},
        {"TERM tmux-256color", {"TERM=tmux-256color"}, false, false},
        {"GNU screen", {"STY=1234.pts-0.host"}, false, false},
        {"TERM screen", {"TERM=screen.xterm-256color"}, false, false},
        {"kitty, by its window", {"KITTY_WINDOW_ID=1"}, true, false},
        {"kitty, by TERM", {"TERM=xterm-kitty"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        std::vector<std::string> env = {"STY=", "KITTY_WINDOW_ID="};
        env.insert(env.end(), c.env.begin(), c.env.end());
        PtyRun run(dir.path, env);
        ASSERT_TRUE(up_to_the_questions(run)) << run.error();
        const std::size_t asked_at = run.output.find("\x1b[6n");
        ASSERT_NE(asked_at, std::string::npos);
        const std::string asked = run.output.substr(asked_at, run.output.find(DEVICE_ATTRIBUTES_QUESTION, asked_at) - asked_at);
        EXPECT_EQ(asked.find(KITTY) != std::string::npos, c.kitty_asked) << testing::PrintToString(asked);
        EXPECT_EQ(asked.find(SIXEL_SIZE) != std::string::npos, c.sixel_size_asked) << testing::PrintToString(asked);
        EXPECT_NE(asked.find("\x1b[16t"), std::string::npos);
        run.send("\x1b[?62;22c");
        ASSERT_TRUE(run.wait_for(ALTERNATE_SCREEN, 10000, asked_at)) << run.error();
        run.send("q");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
    }
}
