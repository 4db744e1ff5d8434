// The command line, the usage text and the title, as a user sees them from the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "tests/support/support.h"

namespace {
const char* const USAGE =
    "\nWENDRIL displays a maze in 3D on a CGA display.\n"
    "\nUsage:  WENDRIL [INVERT] where INVERT reverses black and white.\n"
    "\n\"WENDRIL\" works with most CRTs.\n"
    "\"WENDRIL INVERT\" works with most laptops.\n";

const char* const TITLE =
    "                                 Maze Generator\n\n\n\n"
    "     After the maze is displayed, press \"S\" to see the solution or another\n"
    "key to exit.  If the solution is displayed, press any key to exit.\n";

const char* const PROMPT = "\n     Random number seed?  ";
}  // namespace

TEST(CommandLine, AnythingButOneInvertKeywordPrintsTheUsageAndDoesNothingElse) {
    const std::vector<std::vector<std::string>> cases = {
        {"foo"}, {"INVERTED"}, {"INVERT", "INVERT"}, {"invert", "x"}, {""}, {"-h"}};
    for (const auto& args : cases) {
        TempDirectory dir;
        RunOptions o;
        o.args = args;
        o.input = "hello\n";
        o.directory = dir.path;
        o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"};
        ProgramResult r = run_program(o);
        SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, USAGE);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(file_exists(dir.path + "/out.pbm"));
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST(CommandLine, TheKeywordInAnyCaseIsAccepted) {
    for (const char* word : {"INVERT", "invert", "InVeRt"}) {
        TempDirectory dir;
        RunOptions o;
        o.args = {word};
        o.input = "\n";
        o.directory = dir.path;
        o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN="};
        ProgramResult r = run_program(o);
        SCOPED_TRACE(word);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(TITLE, 0), 0u) << r.out;
    }
}

TEST(Run, WithoutAScreenTheWholeComputationRunsThenGraphicsAreReportedMissing) {
    TempDirectory dir;
    RunOptions o;
    o.input = "hello\n";
    o.directory = dir.path;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN="};
    ProgramResult r = run_program(o);
    EXPECT_EQ(r.status, 0);
    // Output is not a terminal: no screen clearing, no cursor moves, no spinner.
    EXPECT_EQ(r.out, std::string(TITLE) + PROMPT + "? VGA not present\n");
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}

TEST(Settings, BadValuesAreReportedInOneLineBeforeAnythingElse) {
    struct Case {
        const char* setting;
        const char* named;
    };
    for (Case c : {Case{"WENDRIL_DISPLAY=tv", "WENDRIL_DISPLAY"},
                   Case{"WENDRIL_SCREEN=out.jpg", "WENDRIL_SCREEN"}}) {
        TempDirectory dir;
        RunOptions o;
        o.input = "hello\n";
        o.directory = dir.path;
        o.env = {c.setting};
        ProgramResult r = run_program(o);
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.named), std::string::npos);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

TEST(Settings, ValuesQuotedBackShowTheirControlCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        int status;
        std::string shown;  // in the message, escaped
    };
    const Case cases[] = {
        {"a display with clear-screen and title sequences", {"WENDRIL_DISPLAY=\x01\x1b[2J\x1b]0;pwn\x07"}, 1,
         "WENDRIL_DISPLAY is \"\\x01\\x1b[2J\\x1b]0;pwn\\x07\""},
        {"a screen file name with a newline", {"WENDRIL_SCREEN=a\nb.txt"}, 1, "WENDRIL_SCREEN is \"a\\nb.txt\""},
        {"a screen file that cannot be written", {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=no\x1b]0;pwn\x07/\n.pbm"}, 1,
         "the screen file \"no\\x1b]0;pwn\\x07/\\n.pbm\""},
        // No window, so no graphics: status 0, as the program has it. SDL2 quotes its setting too.
        {"a desktop named with an OSC", {"WENDRIL_DISPLAY=window", "DISPLAY=\x1b]0;pwn\x07:99", "WAYLAND_DISPLAY="}, 0,
         "DISPLAY=\\x1b]0;pwn\\x07:99"},
        {"SDL2's own driver setting", {"WENDRIL_DISPLAY=window", "DISPLAY=:99", "SDL_VIDEODRIVER=\x1b[2J\x07\n"}, 0,
         "\\x1b[2J\\x07\\n"},
        {"UTF-8 stays as it is", {"WENDRIL_DISPLAY=fen\xc3\xaatre"}, 1, "\"fen\xc3\xaatre\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        RunOptions o;
        o.input = "hello\nx";
        o.directory = dir.path;
        o.env = c.env;
        ProgramResult r = run_program(o);
        EXPECT_EQ(r.status, c.status);
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        for (char control : {'\x1b', '\x07', '\x01'})
            EXPECT_EQ(r.err.find(control), std::string::npos) << "a control character went out raw: " << r.err;
        if (r.err.find("this build has no window display") == std::string::npos) {
            EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        }
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}

TEST(Settings, AFileThatCannotBeWrittenIsReportedBeforeThePrompt) {
    struct Case {
        std::string setting, message;
        bool unprivileged;  // the folder is closed by its permissions, which bind root nowhere
    } cases[] = {
        {"WENDRIL_SCREEN=no/such/dir/out.pbm",
         "wendril: cannot write the screen file \"no/such/dir/out.pbm\": its folder \"no/such/dir\" does not exist\n", false},
        {"WENDRIL_PLAN=nowhere/plan-%d.svg",
         "wendril: cannot write the plan file \"nowhere/plan-1.svg\": its folder \"nowhere\" does not exist\n", false},
        {"WENDRIL_SCREEN=file/out.png",
         "wendril: cannot write the screen file \"file/out.png\": its folder \"file\" is not a folder\n", false},
        {"WENDRIL_PLAN=closed/plan.svg",
         "wendril: cannot write the plan file \"closed/plan.svg\": its folder \"closed\" cannot take a new file "
         "(Permission denied); the file is replaced by a new one, never rewritten in place\n", true},
        {"WENDRIL_SCREEN=out.pbm",
         "wendril: cannot write the screen file \"out.pbm\": the current folder cannot take a new file "
         "(Permission denied); the file is replaced by a new one, never rewritten in place\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        if (c.unprivileged && !why_no_unprivileged_run().empty()) continue;
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        std::FILE* file = std::fopen((dir.path + "/file").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        ASSERT_EQ(mkdir((dir.path + "/closed").c_str(), 0555), 0);
        ASSERT_EQ(chmod((dir.path + "/closed").c_str(), 0555), 0);
        RunOptions o;
        o.input = "hello\nS\nx";
        o.directory = c.setting == "WENDRIL_SCREEN=out.pbm" ? dir.path + "/closed" : dir.path;
        o.env = {"WENDRIL_DISPLAY=none", c.setting};
        o.unprivileged = c.unprivileged;
        ProgramResult r = run_program(o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "the run began";
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(directory_entries(dir.path), (std::vector<std::string>{"closed", "file"}));
        EXPECT_EQ(directory_entries(dir.path + "/closed"), std::vector<std::string>{});
    }
}

TEST(Settings, TheDisplayIsNamedInAnyCase) {
    for (const char* display : {"NONE", "None", "none"}) {
        SCOPED_TRACE(display);
        TempDirectory dir;
        RunOptions o;
        o.input = "hello\nx";
        o.directory = dir.path;
        o.env = {std::string("WENDRIL_DISPLAY=") + display, "WENDRIL_SCREEN=out.pbm"};
        ProgramResult r = run_program(o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(file_exists(dir.path + "/out.pbm"));
    }
    // Taken as the window, which this desktop-less run cannot open: said as such, not refused.
    TempDirectory dir;
    RunOptions o;
    o.input = "hello\nx";
    o.directory = dir.path;
    o.env = {"WENDRIL_DISPLAY=Window", "WENDRIL_SCREEN=out.pbm"};
    ProgramResult r = run_program(o);
    EXPECT_EQ(r.err.find("it must be window, terminal or none"), std::string::npos) << r.err;
    EXPECT_NE(r.out, "") << "refused before the run";
}
