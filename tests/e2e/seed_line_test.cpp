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

namespace {
// What a terminal of COLUMNS shows of the bytes a program wrote, as far as the line editor uses
// it: characters in cells by their widths (this test's own few), wrapping at the edge, CR, LF,
// erase to the end of the line and the cursor moved right. Other sequences are passed over.
struct Screen {
    int columns;
    std::vector<std::vector<std::string>> cells;  // a wide character's second cell holds "\x01"
    int row = 0, column = 0;

    static int width(char32_t c) {
        if (c == 0x0301) return 0;
        if (c == 0x65e5 || c == 0x1f600) return 2;
        return 1;
    }
    std::vector<std::string>& line() {
        while (static_cast<int>(cells.size()) <= row) cells.emplace_back(columns);
        return cells[row];
    }
    void put(const std::string& bytes, char32_t c) {
        const int w = width(c);
        if (w == 0) {
            if (column > 0) line()[column - 1] += bytes;
            return;
        }
        if (column + w > columns) {
            ++row;
            column = 0;
        }
        line()[column] = bytes;
        if (w == 2) line()[column + 1] = "\x01";
        column += w;
    }
    std::vector<std::string> text() const {
        std::vector<std::string> rows;
        for (const auto& r : cells) {
            std::string t;
            for (const std::string& cell : r)
                if (cell != "\x01") t += cell.empty() ? " " : cell;
            rows.push_back(t);
        }
        return rows;
    }
    void feed(const std::string& out) {
        for (std::size_t i = 0; i < out.size();) {
            const unsigned char b = static_cast<unsigned char>(out[i]);
            if (b == '\r') {
                column = 0;
                ++i;
            } else if (b == '\n') {
                ++row;
                ++i;
            } else if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7e)) ++end;
                if (end >= out.size()) break;
                const std::string parameter = out.substr(i + 2, end - i - 2);
                if (out[end] == 'K') {
                    for (int k = column; k < columns; ++k) line()[k].clear();
                } else if (out[end] == 'C') {
                    column += parameter.empty() ? 1 : std::atoi(parameter.c_str());
                    if (column > columns - 1) column = columns - 1;
                }
                i = end + 1;
            } else if (b == 0x1b) {
                i += 2;
            } else if (b < 0x20) {
                ++i;
            } else {
                std::size_t end = i + 1;
                while (end < out.size() && (static_cast<unsigned char>(out[end]) & 0xc0) == 0x80) ++end;
                char32_t c = b < 0x80 ? b : b & (b >= 0xf0 ? 0x07 : b >= 0xe0 ? 0x0f : 0x1f);
                for (std::size_t k = i + 1; k < end; ++k) c = (c << 6) | (static_cast<unsigned char>(out[k]) & 0x3f);
                put(out.substr(i, end - i), c);
                i = end;
            }
        }
    }
};

// The seed prompt on its way at a pseudo-terminal of COLUMNS, the keys held raw: where its line
// begins in the output.
std::size_t at_the_prompt(PtyRun& run) {
    if (!run.wait_for("Random number seed?", 10000)) return std::string::npos;
    if (!wait_until([&] { run.pump(5); return (run.settings().c_lflag & ICANON) == 0; }, 10000)) return std::string::npos;
    return run.output.rfind('\n', run.output.find("Random number seed?"));
}
}  // namespace

TEST(SeedLine, TheCursorStandsAfterWhatIsShownAtAnyWidthAndThePromptIsNeverRepeated) {
    const std::string WIDE = "\xe6\x97\xa5", ACCENT = "\xcc\x81", EMOJI = "\xf0\x9f\x98\x80", LEFT = "\x1b[D";
    const int PROMPT = 26;  // "     Random number seed?  "
    std::string thirty_wide;
    for (int k = 0; k < 30; ++k) thirty_wide += WIDE;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int columns;
        int cursor;  // the column the cursor stands in after the keys
    };
    const Case cases[] = {
        {"a wide character", {WIDE}, 80, PROMPT + 2},
        {"a combining mark", {"e", ACCENT}, 80, PROMPT + 1},
        {"Left over a character and its mark", {"a", "e", ACCENT, LEFT}, 80, PROMPT + 1},
        {"an emoji", {EMOJI}, 80, PROMPT + 2},
        {"a tab, shown as ^I", {"\t"}, 80, PROMPT + 2},
        // 60 columns of line in the 53 after the prompt: it scrolls by whole characters.
        {"thirty wide characters at 80 columns", {thirty_wide}, 80, PROMPT + 52},
        {"thirty wide characters typed one by one at 40 columns", std::vector<std::string>(30, WIDE), 40, PROMPT + 12},
        {"a wide character in a window too narrow for it", {WIDE, WIDE}, 28, PROMPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"}, c.columns);
        ASSERT_GT(run.pid, 0);
        const std::size_t from = at_the_prompt(run);
        ASSERT_NE(from, std::string::npos) << run.error();
        for (const std::string& key : c.keys) {
            run.send(key);
            run.pump(20);
        }
        run.pump_until_quiet(100);
        Screen screen{c.columns, {}};
        screen.feed(run.output.substr(from));
        int prompts = 0;
        for (const std::string& row : screen.text()) prompts += row.find("Random number seed?") != std::string::npos;
        EXPECT_EQ(prompts, 1) << testing::PrintToString(screen.text());
        EXPECT_EQ(screen.row, 1) << "the cursor left the prompt's line";
        EXPECT_EQ(screen.column, c.cursor) << testing::PrintToString(screen.text());
    }
}

TEST(SeedLine, APasteIsDrawnWhenItHasComeAndWhatIsDroppedIsNeverDrawn) {
    const std::string paste(1 << 20, 'A');
    TempDirectory dir;
    PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"});
    ASSERT_GT(run.pid, 0);
    const std::size_t from = at_the_prompt(run);
    ASSERT_NE(from, std::string::npos) << run.error();
    run.send(paste + "\r");
    ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(dir.path + "/out.pbm"); }, 60000)) << run.error();
    // A draw is one erase to the end of the line. The terminal hands a paste over in pieces of a
    // few kilobytes; only those up to the 4,096 bytes kept can change the line.
    const int draws = occurrences(run.output.substr(from), "\x1b[K");
    EXPECT_GE(draws, 1);
    EXPECT_LE(draws, 20);
    run.send("x");
    ASSERT_TRUE(run.ended(10000));
    EXPECT_EQ(run.status, 0) << run.error();
    EXPECT_EQ(sha256_of_file(dir.path + "/out.pbm"), picture_of_piped(std::string(255, 'A') + "\n"));
}

TEST(SeedLine, NulNeverEditsTheLineWhateverTheTerminalsSettings) {
    // With the erase and kill characters unset (stty erase undef), the terminal keeps NUL in
    // their place: Ctrl-@ must still erase nothing and kill nothing.
    const std::string expected = picture_of_piped("hello\n");
    TempDirectory dir;
    PtyRun run(dir.path, {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"});
    ASSERT_GT(run.pid, 0);
    termios t = run.settings();
    t.c_cc[VERASE] = _POSIX_VDISABLE;
    t.c_cc[VKILL] = _POSIX_VDISABLE;
    t.c_cc[VEOF] = _POSIX_VDISABLE;
    ASSERT_EQ(tcsetattr(run.master, TCSANOW, &t), 0);
    ASSERT_NE(at_the_prompt(run), std::string::npos) << run.error();
    const std::string NUL(1, '\0');
    for (const std::string& key : std::vector<std::string>{"h", "e", "l", NUL, "l", "o", NUL, "\r"}) {
        run.send(key);
        run.pump(20);
    }
    ASSERT_TRUE(wait_until([&] { run.pump(5); return file_exists(dir.path + "/out.pbm"); }, 20000)) << run.error();
    run.send("x");
    ASSERT_TRUE(run.ended(10000));
    EXPECT_EQ(sha256_of_file(dir.path + "/out.pbm"), expected) << "not the maze of \"hello\"";
}
