// The scratch file's lock against runs that interleave at its worst moments. The interposing
// library stops a run between two of its steps until the test lets it go on, so that each
// interleaving happens every time: no two runs ever work in one file, and none deletes
// another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/display_support.h"

namespace {
const std::string IN_USE = "\n     Fatal error:  WENDRIL.MEM is in use by another run in this directory.\n";

// One run in DIR, stopped at PAUSE (none when empty) until resume() is called.
struct PausedRun {
    std::string name, dir, output;
    std::unique_ptr<BackgroundRun> run;
    PausedRun(const std::string& run_name, const std::string& directory, const std::string& pause)
        : name(run_name), dir(directory), output(directory + "/../" + run_name) {
        mkdir(output.c_str(), 0755);
        RunOptions o{{}, "hello\nq", {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=" + output + "/screen.pbm", "DISPLAY="}, dir};
        if (!pause.empty()) {
            o.env.push_back("LD_PRELOAD=" + interpose_library());
            o.env.push_back("WENDRIL_TEST_PAUSE=" + pause);
            o.env.push_back("WENDRIL_TEST_PAUSED=" + output + "/paused");
            o.env.push_back("WENDRIL_TEST_RESUME=" + output + "/resume");
        }
        run = std::make_unique<BackgroundRun>(o, output);
    }
    bool paused() { return wait_until([&] { return file_exists(output + "/paused"); }, 10000); }
    void resume() { close(open((output + "/resume").c_str(), O_WRONLY | O_CREAT, 0644)); }
    bool ended() {
        bool done = run->wait(20000);
        close(run->input);
        run->input = -1;
        return done;
    }
    std::string screen_digest() { return sha256_of_file(output + "/screen.pbm"); }
};

std::string plain_digest() {
    TempDirectory dir;
    ProgramResult r = run_program(RunOptions{{}, "hello\nq", {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=screen.pbm", "DISPLAY="}, dir.path});
    EXPECT_EQ(r.status, 0);
    return sha256_of_file(dir.path + "/screen.pbm");
}

#define SKIP_WITHOUT_INTERPOSE()                                                               \
    do {                                                                                       \
        if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library"; \
    } while (0)
}  // namespace

TEST(ScratchFileLock, ARunThatIsEndingKeepsItsLockUntilItsFileIsGone) {
    SKIP_WITHOUT_INTERPOSE();
    const std::string expected = plain_digest();
    TempDirectory top;
    const std::string dir = top.path + "/work";
    mkdir(dir.c_str(), 0755);
    // A has finished its picture and is about to delete its file.
    PausedRun a("a", dir, "before-unlink");
    ASSERT_TRUE(a.paused()) << a.run->err();
    // B comes now: the file is still A's, locked.
    PausedRun b("b", dir, "");
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.run->status, 1);
    EXPECT_EQ(b.run->out().substr(b.run->out().size() - std::min(b.run->out().size(), IN_USE.size())), IN_USE);
    EXPECT_TRUE(file_exists(dir + "/WENDRIL.MEM")) << "B removed A's file";
    a.resume();
    ASSERT_TRUE(a.ended());
    EXPECT_EQ(a.run->status, 0) << a.run->out();
    EXPECT_FALSE(file_exists(dir + "/WENDRIL.MEM"));
    // C finds the directory as if no run had been there.
    PausedRun c("c", dir, "");
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.run->status, 0) << c.run->out();
    EXPECT_EQ(c.screen_digest(), expected);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
}

TEST(ScratchFileLock, ARunWhoseFileLostItsNameStartsOverAndFindsTheNewOneInUse) {
    SKIP_WITHOUT_INTERPOSE();
    const std::string expected = plain_digest();
    TempDirectory top;
    const std::string dir = top.path + "/work";
    mkdir(dir.c_str(), 0755);
    PausedRun a("a", dir, "before-unlink");
    ASSERT_TRUE(a.paused()) << a.run->err();
    // B opens A's file and stops before it locks it.
    PausedRun b("b", dir, "before-lock");
    ASSERT_TRUE(b.paused()) << b.run->err();
    // A deletes its file and ends; C makes a new one and holds it.
    a.resume();
    ASSERT_TRUE(a.ended());
    EXPECT_EQ(a.run->status, 0) << a.run->out();
    PausedRun c("c", dir, "after-lock");
    ASSERT_TRUE(c.paused()) << c.run->err();
    // B's lock is on a file without a name now: it must not work there beside C.
    b.resume();
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.run->status, 1) << b.run->out();
    EXPECT_NE(b.run->out().find(IN_USE), std::string::npos) << b.run->out();
    EXPECT_TRUE(file_exists(dir + "/WENDRIL.MEM")) << "B removed C's file";
    c.resume();
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.run->status, 0) << c.run->out();
    EXPECT_EQ(c.screen_digest(), expected);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
}

TEST(ScratchFileLock, ARunWhoseFileLostItsNameStartsOverInAFreshFile) {
    SKIP_WITHOUT_INTERPOSE();
    const std::string expected = plain_digest();
    TempDirectory top;
    const std::string dir = top.path + "/work";
    mkdir(dir.c_str(), 0755);
    PausedRun a("a", dir, "before-unlink");
    ASSERT_TRUE(a.paused()) << a.run->err();
    PausedRun b("b", dir, "before-lock");
    ASSERT_TRUE(b.paused()) << b.run->err();
    a.resume();
    ASSERT_TRUE(a.ended());
    // Nobody else came: B makes the file anew and draws the same picture as a plain run.
    b.resume();
    ASSERT_TRUE(b.ended());
    EXPECT_EQ(b.run->status, 0) << b.run->out();
    EXPECT_EQ(b.screen_digest(), expected);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
}

TEST(ScratchFileLock, ASecondRunIsToldAtOnceBeforeItAsksForAnything) {
    TempDirectory dir, outputs;
    const std::vector<std::string> env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=" + outputs.path + "/screen.pbm",
                                          "DISPLAY="};
    BackgroundRun first(RunOptions{{}, "hello\n", env, dir.path});
    ASSERT_TRUE(wait_until([&] { return file_exists(outputs.path + "/screen.pbm"); }, 20000)) << first.err();
    // Given no input at all, and its standard input left open: a run that asked would wait for ever.
    mkdir((outputs.path + "/second").c_str(), 0755);
    BackgroundRun second(RunOptions{{}, "", env, dir.path}, outputs.path + "/second");
    ASSERT_TRUE(second.wait(10000)) << "the second run waits: " << second.out();
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out().find("seed?"), std::string::npos) << second.out();
    const std::string out = second.out();
    EXPECT_TRUE(out.size() >= IN_USE.size() && out.compare(out.size() - IN_USE.size(), IN_USE.size(), IN_USE) == 0)
        << out;
    EXPECT_TRUE(file_exists(dir.path + "/WENDRIL.MEM")) << "the first run's file was removed";

    ASSERT_EQ(write(first.input, "x", 1), 1);
    ASSERT_TRUE(first.wait(10000));
    EXPECT_EQ(first.status, 0) << first.err();
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}
