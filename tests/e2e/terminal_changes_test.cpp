// The terminal picture as bytes at a pty that answers as kitty, as xterm with sixels, as mlterm or
// as a terminal of blocks: how small each picture is, and that the solution is sent as a change.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/display_support.h"
#include "tests/support/pty_terminal.h"

namespace {
// A graphics protocol reply that accepts image id 31. Tests that leave it out of their answer play
// a terminal without kitty graphics.
const std::string KITTY = "\x1b_Gi=31;OK\x1b\\";
// The reply gives height before width: 16 high, 8 wide. With 120 columns and 40 rows that makes
// 960 x 640, the pixel size those tests also give the pty, so both sources agree.
const std::string CELLS_8_BY_16 = "\x1b[6;16;8t";

// One run: the bytes of the picture, of the solution after "S", and of the ending after "q".
struct Drawn {
    // A run that fails a wait on the way, or does not end in time, leaves status at -1. Tests
    // therefore assert status 0 before they look at the bytes.
    std::string picture, solution, ending;
    int status = -1;
};

// Plays a whole session with the seed "hello" and cuts the output at each key press, so the three
// strings hold consecutive stretches of one stream. The pixel sizes are what the pty itself
// reports, apart from what ANSWER claims.
Drawn run_with(const std::string& dir, const std::vector<std::string>& env, const std::string& answer, int columns,
               int rows, int x_pixels, int y_pixels) {
    Drawn drawn;
    PtyRun run(dir, env, {}, PtyMode::session_leader, columns, rows, x_pixels, y_pixels);
    if (!run.wait_for("Random number seed?", 10000)) return drawn;
    run.send("hello\r");
    // The device attributes request. Each caller's ANSWER closes with the reply to it, after any
    // replies about cells, kitty graphics or sixel limits, and it is sent only once the program
    // has asked.
    if (!run.wait_for("\x1b[c", 10000)) return drawn;
    run.send(answer);
    if (!run.wait_for("\x1b[?1049h", 10000)) return drawn;
    // Silence is the only sign that the picture is complete. Cut too early, its tail would count
    // as part of the solution and spoil the size comparisons.
    run.pump_until_quiet(500);
    // Starts the picture at the switch to the alternate screen, which leaves out the seed prompt
    // and the questions to the terminal.
    std::size_t at = run.output.find("\x1b[?1049h");
    drawn.picture = run.output.substr(at);
    at = run.output.size();
    run.send("S");
    run.pump_until_quiet(500);
    drawn.solution = run.output.substr(at);
    at = run.output.size();
    run.send("q");
    if (run.ended(10000)) drawn.status = run.status;
    drawn.ending = run.output.substr(at);
    return drawn;
}

// The base64 payload of the kitty image ID in TEXT, its pieces joined.
std::string kitty_payload(const std::string& text, unsigned id) {
    // Only the first piece names the image, so the head is searched for once. Later pieces are
    // taken in the order they follow; without the head the result is empty.
    const std::string head = "\x1b_Ga=T,f=100,i=" + std::to_string(id) + ",q=2,C=1,m=";
    std::size_t at = text.find(head);
    std::string payload;
    while (at != std::string::npos) {
        const std::size_t data = text.find(';', at) + 1;
        const std::size_t end = text.find("\x1b\\", data);
        if (end == std::string::npos) break;
        payload += text.substr(data, end - data);
        // The digit just before the semicolon is the value of m, so this relies on m being the
        // last key: in "m=1;AAAA" data points at the first A and data - 2 at the 1, meaning more
        // pieces follow.
        if (text.compare(data - 2, 1, "1") != 0) break;  // m=0: the last piece
        at = end + 2;
    }
    return payload;
}

// Collects six bits per digit and emits a byte whenever eight are there. "TW" is 19 and 22, so
// value is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 it gives 77, "M", and 4 bits wait
// for the next digit. Padding and line breaks are skipped.
std::string base64_decoded(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also finds the terminating zero, so a NUL in the text would otherwise pass as a
        // digit of value 64.
        const char* p = c == '\0' ? nullptr : std::strchr(digits, c);
        if (p == nullptr) continue;
        value = (value << 6) | static_cast<unsigned>(p - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

GreyImage png_of(const std::string& dir, const std::string& bytes) {
    const std::string path = dir + "/payload.png";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before it is read back.
    std::ofstream(path, std::ios::binary) << bytes;
    return read_png(path);
}

// The height of each sixel image's raster ("Pan;Pad;Ph;Pv) in TEXT.
std::vector<int> sixel_heights(const std::string& text) {
    std::vector<int> heights;
    for (std::size_t at = text.find("\x1bP"); at != std::string::npos; at = text.find("\x1bP", at + 2)) {
        const std::size_t raster = text.find('"', at);
        // Scanning starts at the quote itself, so "1;1;640;480 yields 480. An image counts only if
        // all four numbers are read.
        int pan = 0, pad = 0, width = 0, height = 0;
        if (raster != std::string::npos &&
            std::sscanf(text.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height) == 4)
            heights.push_back(height);
    }
    return heights;
}
}  // namespace

TEST(TerminalChanges, KittyGetsAPngAndTheSolutionAsANewImageInPlaceOfTheOld) {
    TempDirectory dir;
    const Drawn d = run_with(dir.path, {"WENDRIL_SCREEN=" + dir.path + "/screen.png"}, CELLS_8_BY_16 + KITTY + "\x1b[?62;22c",
                             120, 40, 960, 640);
    ASSERT_EQ(d.status, 0);
    const std::string first = base64_decoded(kitty_payload(d.picture, 1));
    // These eight bytes are the PNG signature. An empty payload fails here too.
    ASSERT_EQ(first.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "the payload is no PNG";
    // The 1-bit PNG of the screen file is about 5 kB: the payload is of its kind, not raw pixels.
    EXPECT_LT(d.picture.size(), 20000u);
    // Read after the run has ended, when the file holds the solution rather than the first
    // picture.
    const GreyImage solution_file = read_png(dir.path + "/screen.png");
    const std::string second = base64_decoded(kitty_payload(d.solution, 2));
    const GreyImage shown = png_of(dir.path, second);
    int x = 0, y = 0;
    EXPECT_TRUE(find_inside(shown, solution_file, &x, &y)) << how_part_differs(shown, solution_file);
    EXPECT_EQ(d.solution.find("\x1b[2J"), std::string::npos) << "the screen was cleared for the solution";
    EXPECT_GT(d.solution.find("\x1b_Ga=d,d=I,i=1,q=2\x1b\\"), d.solution.find("i=2,q=2"))
        << "the old image is not deleted after the new one is shown";
    // With the capital I, kitty frees the image's data as well as removing it from view.
    EXPECT_NE(d.ending.find("\x1b_Ga=d,d=I,i=2,q=2\x1b\\"), std::string::npos) << "the last image is left in kitty";
}

TEST(TerminalChanges, TheSolutionIsASixelOfTheChangedBandsWhereTheTerminalPlacesItExactly) {
    struct Case {
        const char* name;
        std::string answer;
        bool bands;  // the solution as its changed bands
    };
    // A 4 among the device attributes announces sixels. The reply with 1000;1000 is the largest
    // sixel image allowed. In the last case 40 rows of 15 pixels make 600, not the window's 640,
    // so the cell size cannot be relied on to place a band, and the whole picture is expected
    // again.
    const Case cases[] = {
        {"xterm", CELLS_8_BY_16 + "\x1b[?2;0;1000;1000S\x1b[?62;4;22c", true},
        // mlterm answers the limit's question with an error, and paints what a sixel leaves unwritten.
        {"mlterm", CELLS_8_BY_16 + "\x1b[?1;3;0S\x1b[?63;1;2;3;4;7;29c", false},
        {"a terminal whose cell answer is not its window's", "\x1b[6;15;8t\x1b[?2;0;1000;1000S\x1b[?62;4;22c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const Drawn d = run_with(dir.path, {}, c.answer, 120, 40, 960, 640);
        ASSERT_EQ(d.status, 0);
        const std::vector<int> picture = sixel_heights(d.picture), solution = sixel_heights(d.solution);
        ASSERT_EQ(picture.size(), 1u);
        ASSERT_EQ(solution.size(), 1u);
        if (c.bands) {
            EXPECT_LT(solution[0], picture[0]);
            // A sixel band is six pixels high, so an image made of whole bands has a height
            // divisible by six.
            EXPECT_EQ(solution[0] % 6, 0);
            EXPECT_LT(d.solution.size() * 2, d.picture.size()) << "the change is not under half the picture";
            EXPECT_NE(d.solution.find("\x1bP0;1;0q"), std::string::npos) << "the pixels it leaves would not stay";
        } else {
            EXPECT_EQ(solution[0], picture[0]);
        }
    }
}

TEST(TerminalChanges, MltermsWindowIsItsSixelLimit) {
    TempDirectory dir;
    // 215 x 76 cells of 6 x 13 pixels: room for the picture twice over, beyond xterm's usual 1000.
    const Drawn d = run_with(dir.path, {}, "\x1b[6;13;6t\x1b[?1;3;0S\x1b[?63;1;2;3;4;7;29c", 215, 76, 215 * 6, 76 * 13);
    ASSERT_EQ(d.status, 0);
    // 1284 is twice 642, and fits the window's 215 * 6 = 1290 pixels.
    EXPECT_NE(d.picture.find("\"1;1;1284;"), std::string::npos) << "not the picture at twice its size";
}

TEST(TerminalChanges, BlocksRedrawOnlyTheChangedCells) {
    TempDirectory dir;
    // Neither a kitty reply nor attribute 4 is in this answer, which leaves block characters as
    // the way to draw.
    const Drawn d = run_with(dir.path, {}, CELLS_8_BY_16 + "\x1b[?62;22c", 120, 40, 960, 640);
    ASSERT_EQ(d.status, 0);
    // The first two UTF-8 bytes of the block characters; the upper half block, for one, is E2 96
    // 80.
    ASSERT_NE(d.picture.find("\xe2\x96"), std::string::npos) << "no block picture";
    EXPECT_EQ(d.solution.find("\x1b[2J"), std::string::npos) << "the screen was cleared for the solution";
    EXPECT_LT(d.solution.size() * 2, d.picture.size()) << "the change is not under half the picture";
}

TEST(TerminalChanges, InsideGnuScreenAtMost256ColoursUnlessTheTerminalSaysMore) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool direct;  // 24-bit colours expected
    };
    const Case cases[] = {
        {"STY and TERM=xterm-256color", {"STY=4242.pts-0.host", "TERM=xterm-256color", "-COLORTERM"}, false},
        {"TERM=screen-256color", {"-STY", "TERM=screen-256color", "-COLORTERM"}, false},
        {"STY and TERM=screen-256color", {"STY=4242.pts-0.host", "TERM=screen-256color", "-COLORTERM"}, false},
        {"STY and COLORTERM=truecolor", {"STY=4242.pts-0.host", "TERM=xterm-256color", "COLORTERM=truecolor"}, true},
        {"STY and a terminfo entry with RGB", {"STY=4242.pts-0.host", "TERM=xterm-direct", "-COLORTERM"}, true},
        {"no multiplexer, COLORTERM=truecolor", {"-STY", "TERM=xterm-256color", "COLORTERM=truecolor"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        // No cell size is answered and the pty reports 0 x 0 pixels, so the picture must be made
        // of characters.
        const Drawn d = run_with(dir.path, c.env, "\x1b[?62;22c", 100, 30, 0, 0);
        ASSERT_EQ(d.status, 0);
        ASSERT_NE(d.picture.find("\xe2\x96"), std::string::npos) << "no block picture";
        // Either form of the 24-bit colours: with ";" or, as terminfo's xterm-direct has it, ":".
        const int direct = occurrences(d.picture, "38;2;") + occurrences(d.picture, "48;2;") +
                           occurrences(d.picture, "38:2:") + occurrences(d.picture, "48:2:");
        if (c.direct) {
            EXPECT_GT(direct, 0);
        } else {
            EXPECT_EQ(direct, 0) << "24-bit colours";
            // Without this a picture with no colour codes at all would pass the check above.
            EXPECT_GT(occurrences(d.picture, "38;5;") + occurrences(d.picture, "48;5;"), 0) << "no 256 colours";
        }
    }
}

TEST(TerminalChanges, KittyKeepsNoImageOverAStopAndOnlyTheNewestAfterFg) {
    TempDirectory dir;
    PtyRun run(dir.path, {}, {}, PtyMode::under_shell, 120, 40, 960, 640);
    ASSERT_TRUE(run.wait_for("Random number seed?", 10000)) << run.error();
    run.send("hello\r");
    ASSERT_TRUE(run.wait_for("\x1b[c", 10000));
    run.send(CELLS_8_BY_16 + KITTY + "\x1b[?62;22c");
    ASSERT_TRUE(run.wait_for("\x1b_Ga=T,f=100,i=1,", 10000)) << run.error();
    run.pump_until_quiet(300);

    ASSERT_TRUE(run.take_foreground());
    std::size_t at = run.output.size();
    kill(run.pid, SIGTSTP);
    ASSERT_TRUE(run.stopped(5000)) << "the run did not stop";
    run.pump_until_quiet(300);
    const std::string stop = run.output.substr(at);
    const std::size_t deleted = stop.find("\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
    ASSERT_NE(deleted, std::string::npos) << "the image stays in kitty while the run is stopped";
    // The image was placed in the alternate screen, so its deletion has to be sent before that
    // screen is left.
    EXPECT_LT(deleted, stop.find("\x1b[?1049l"));

    // Marked before the run continues, so the searches below cannot match bytes from the first
    // picture or from the stop.
    at = run.output.size();
    ASSERT_TRUE(run.give_foreground());
    kill(run.pid, SIGCONT);
    ASSERT_TRUE(run.wait_for("\x1b_Ga=T,f=100,i=2,", 5000, at)) << "the picture did not come back as a new image";
    run.pump_until_quiet(300);
    // The deletion of image 1 is expected a second time here, besides the one already sent at the
    // stop.
    EXPECT_NE(run.output.find("\x1b_Ga=d,d=I,i=1,q=2\x1b\\", at), std::string::npos) << "the old image was kept";

    at = run.output.size();
    run.send("q");
    ASSERT_TRUE(run.ended(10000));
    EXPECT_EQ(run.status, 0) << run.error();
    EXPECT_NE(run.output.find("\x1b_Ga=d,d=I,i=2,q=2\x1b\\", at), std::string::npos) << "the last image was kept";
}

TEST(TerminalChanges, InsideARealGnuScreenWithTermXterm256colorNo24BitColour) {
    std::string missing = missing_tools({"screen", "script"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps installs them)";
    TempDirectory dir;
    // The common ~/.screenrc line; script(1) keeps the bytes the program writes, before screen.
    std::ofstream(dir.path + "/screenrc") << "term xterm-256color\naltscreen on\n";
    // The process id keeps sessions of test runs going on side by side apart.
    const std::string session = "wendril-" + std::to_string(getpid());
    const std::string log = dir.path + "/typescript";
    // The program's path is quoted twice because two shells read it: the sh that screen starts,
    // then the one script starts for -c. COLORTERM is removed since it would allow 24-bit colours.
    const std::string run = "cd " + shell_quote(dir.path) + " && env -u TMUX -u COLORTERM WENDRIL_DISPLAY=terminal script -q -c " +
                            shell_quote(shell_quote(wendril_binary())) + " " + shell_quote(log);
    // With -D -m screen starts detached without forking, so the process held here is the session
    // itself.
    BackgroundProcess screen({"screen", "-D", "-m", "-S", session, "-c", dir.path + "/screenrc", "sh", "-c", run},
                             {"TERM=xterm-256color", "STY="});
    const std::string stuff = "screen -S " + shell_quote(session) + " -X stuff ";
    // Stuffing nothing is a probe: screen prints a message if the session is not there yet. The
    // log's existence shows that script has started as well.
    ASSERT_TRUE(wait_until([&] { return shell_output(stuff + "''").empty() && file_exists(log); }, 10000))
        << "screen did not start";
    // "q" typed ahead is the key after the picture: script may keep its log until the end.
    shell_output(stuff + shell_quote("hello\rq"));
    // Leaving the alternate screen comes after the picture, so the log holds all of it by then.
    ASSERT_TRUE(wait_until([&] { return read_file(log).find("\x1b[?1049l") != std::string::npos; }, 20000))
        << read_file(log);
    const std::string bytes = read_file(log);
    ASSERT_NE(bytes.find("\xe2\x96"), std::string::npos) << "no block picture";
    EXPECT_EQ(occurrences(bytes, "38;2;") + occurrences(bytes, "48;2;"), 0) << "24-bit colours inside screen";
    EXPECT_GT(occurrences(bytes, "38;5;") + occurrences(bytes, "48;5;"), 0) << "no 256 colours";
}
