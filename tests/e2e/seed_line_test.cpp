// The seed line at a terminal is edited in place: cursor and function keys move in it or are
// dropped, the terminal's own erase and kill characters work, and the maze is that of the
// line as it reads at Enter, the same as the same seed piped in.
#include <gtest/gtest.h>

#include <string>
#include <termios.h>
#include <vector>

#include "tests/support/display_support.h"
#include "tests/support/pty_terminal.h"

namespace {
std::string picture_of_piped(const std::string& input) {
    TempDirectory dir;
    RunOptions o;
    o.input = input;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"};
    o.directory = dir.path;
    ProgramResult r = run_program(o);
    EXPECT_EQ(r.status, 0) << r.err;
    return sha256_of_file(dir.path + "/out.pbm");
}
}  // namespace

TEST(SeedLine, KeysTypedAtATerminalEditTheLineAndNeverEnterTheSeed) {
    const std::string LEFT = "\x1b[D", RIGHT = "\x1b[C", HOME = "\x1b[H", END = "\x1b[F", DELETE = "\x1b[3~";
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // each arrives whole, as a key press sends it
        char erase;                     // the terminal's erase and kill characters, 0 to leave them
        char kill;
    };
    const Case cases[] = {
        {"Left twice, then the missing letters", {"h", "l", "o", LEFT, LEFT, "e", "l", "\r"}, 0, 0},
        {"arrows in application mode", {"h", "l", "o", "\x1bOD", "\x1bOD", "e", "l", "\r"}, 0, 0},
        {"Home and Delete, End", {"x", "h", "e", "l", "l", HOME, DELETE, END, "o", "\r"}, 0, 0},
        {"Home, Right and End with modifiers", {"h", "l", "l", "o", HOME, "\x1b[1;5C", "e", "\x1b[1;2F", "\r"}, 0, 0},
        {"Left, then Right", {"h", "e", "l", "l", LEFT, RIGHT, "o", "\r"}, 0, 0},
        {"Backspace takes a whole character", {"h", "e", "\xc3\xa9", "\x7f", "l", "l", "o", "\r"}, 0, 0},
        {"Backspace", {"h", "e", "l", "l", "x", "\x7f", "o", "\r"}, 0, 0},
        {"function keys, Up, Down and Alt are dropped",
         {"h", "e", "\x1bOP", "\x1b[15~", "\x1b[A", "\x1b[B", "\x1bx", "l", "l", "o", "\r"}, 0, 0},
        {"the terminal's own erase and kill characters", {"a", "b", "c", "@", "h", "e", "l", "l", "x", "#", "o", "\r"}, '#', '@'},
        {"Ctrl-A and Ctrl-E", {"e", "l", "l", "o", "\x01", "h", "\x05", "\r"}, 0, 0},
    };
    const std::string expected = picture_of_piped("hello\n");
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"});
        ASSERT_GT(run.pid, 0);
        if (c.erase != 0 || c.kill != 0) {
            termios t = run.settings();
            t.c_cc[VERASE] = static_cast<cc_t>(c.erase);
            t.c_cc[VKILL] = static_cast<cc_t>(c.kill);
            ASSERT_EQ(tcsetattr(run.master, TCSANOW, &t), 0);
        }
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000)) << run.error();
        // The prompt is written just before the line is taken raw; a key sent in between would be
        // the terminal's own echo, not the program's.
        ASSERT_TRUE(wait_until([&] { run.pump(5); return (run.settings().c_lflag & ICANON) == 0; }, 10000));
        for (const std::string& key : c.keys) {
            run.send(key);
            run.pump(20);
            ASSERT_LT(run.status, 0) << "ended early: " << testing::PrintToString(run.output);
        }
        ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(dir.path + "/out.pbm"); }, 20000)) << run.error();
        run.send("x");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
        EXPECT_EQ(sha256_of_file(dir.path + "/out.pbm"), expected) << "not the maze of \"hello\"";
        EXPECT_EQ(run.output.find("^["), std::string::npos) << "a key was echoed into the line";
    }
}

TEST(SeedLine, PipedInputIsReadByteForByteAsBefore) {
    // Every byte counts, escape bytes too; "\r" before the line end is dropped; a long line is
    // read to its end; the end of input ends the line.
    EXPECT_EQ(picture_of_piped("hello\r\n"), picture_of_piped("hello\n"));
    EXPECT_EQ(picture_of_piped("hello"), picture_of_piped("hello\n"));
    EXPECT_NE(picture_of_piped("hlo\x1b[D\x1b[Del\n"), picture_of_piped("hello\n"));
    EXPECT_EQ(picture_of_piped(std::string(300, '7') + "\n"), picture_of_piped(std::string(255, '7') + "\n"));
}
