// The scratch file under faults a user can meet: a full disk, a file that is not ours.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/display_support.h"

namespace {
const std::string DISK_FULL = "\n     Fatal error:  not enough disk space.\n";

RunOptions headless(const std::string& dir) {
    RunOptions o;
    o.input = "hello\n";
    o.directory = dir;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"};
    return o;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A fatal line in the system's style that mentions WHAT.
void expect_fatal(const ProgramResult& r, const std::string& what) {
    EXPECT_EQ(r.status, 1);
    std::size_t at = r.out.find("\n     Fatal error:  ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(what, at), std::string::npos) << r.out.substr(at);
    EXPECT_TRUE(ends_with(r.out, "\n")) << r.out;
}
}  // namespace

TEST(FullDisk, AFileSizeLimitReadsAsAFullDiskAndLeavesNothingBehind) {
    // 0, 1 and 5 whole pages fit before the limit.
    for (long limit : {1000L, 32760L + 100, 5L * 32760 + 10}) {
        TempDirectory dir;
        RunOptions o = headless(dir.path);
        o.file_size_limit = limit;
        ProgramResult r = run_program(o);
        SCOPED_TRACE(limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(ends_with(r.out, DISK_FULL)) << r.out;
        EXPECT_EQ(r.out.find("VGA"), std::string::npos);
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
        EXPECT_FALSE(file_exists(dir.path + "/out.pbm"));
    }
}

TEST(FullDisk, ASmallFileSystemFillsUpAndIsReported) {
    TempDirectory dir;
    std::string mount_point = dir.path + "/small";
    mkdir(mount_point.c_str(), 0755);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=128k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    ProgramResult r = run_program(headless(mount_point));
    bool left = file_exists(mount_point + "/WENDRIL.MEM");
    umount(mount_point.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, DISK_FULL)) << r.out;
    EXPECT_FALSE(left);
}

TEST(ScratchFile, ASymbolicLinkIsNeitherFollowedNorRemoved) {
    TempDirectory dir;
    std::string target = dir.path + "/precious.txt";
    { FILE* f = fopen(target.c_str(), "w"); fputs("keep me", f); fclose(f); }
    ASSERT_EQ(symlink(target.c_str(), (dir.path + "/WENDRIL.MEM").c_str()), 0);
    ProgramResult r = run_program(headless(dir.path));
    expect_fatal(r, "symbolic link");
    EXPECT_EQ(read_file(target), "keep me");
    struct stat st;
    ASSERT_EQ(lstat((dir.path + "/WENDRIL.MEM").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ScratchFile, ADirectoryOfThatNameIsLeftAlone) {
    TempDirectory dir;
    std::string d = dir.path + "/WENDRIL.MEM";
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ProgramResult r = run_program(headless(dir.path));
    expect_fatal(r, "WENDRIL.MEM");
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(ScratchFile, AReadOnlyDirectoryIsReported) {
    if (std::string why = why_no_unprivileged_run(); !why.empty()) GTEST_SKIP() << why;
    TempDirectory dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    RunOptions o = headless(dir.path);
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN="};
    o.unprivileged = true;
    ProgramResult r = run_program(o);
    expect_fatal(r, "Permission denied");
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}

TEST(ScratchFile, ASecondRunInTheSameDirectoryStopsAndTouchesNothing) {
    TempDirectory dir;
    std::string path = dir.path + "/WENDRIL.MEM";
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "first run", 9), 9);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ProgramResult r = run_program(headless(dir.path));
    close(fd);
    expect_fatal(r, "in use");
    EXPECT_EQ(read_file(path), "first run");
}

TEST(ScratchFile, AFileWithASecondNameIsLeftAlone) {
    TempDirectory dir;
    std::string notes = dir.path + "/notes.txt";
    { FILE* f = fopen(notes.c_str(), "w"); fputs("keep me", f); fclose(f); }
    ASSERT_EQ(link(notes.c_str(), (dir.path + "/WENDRIL.MEM").c_str()), 0);
    ProgramResult r = run_program(headless(dir.path));
    expect_fatal(r, "more than one name");
    EXPECT_EQ(read_file(notes), "keep me");
    EXPECT_EQ(read_file(dir.path + "/WENDRIL.MEM"), "keep me");
}

TEST(ScratchFile, NeverTakesAStandardDescriptor) {
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library";
    // With standard output closed, the file would be descriptor 1 and take the console's text.
    TempDirectory dir;
    RunOptions o = headless(dir.path);
    o.output_closed = true;
    o.env.push_back("LD_PRELOAD=" + interpose_library());
    o.env.push_back("WENDRIL_TEST_PAUSE=after-lock");
    o.env.push_back("WENDRIL_TEST_PAUSED=" + dir.path + "/paused");
    o.env.push_back("WENDRIL_TEST_RESUME=" + dir.path + "/resume");
    BackgroundRun run(o, dir.path);
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path + "/paused"); }, 10000)) << run.err();
    const std::string fds = "/proc/" + std::to_string(run.pid) + "/fd/";
    int scratch = -1;
    for (const std::string& fd : directory_entries(fds)) {
        char target[4096];
        ssize_t n = readlink((fds + fd).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == dir.path + "/WENDRIL.MEM") scratch = std::stoi(fd);
    }
    EXPECT_GT(scratch, 2);
    EXPECT_FALSE(file_exists(fds + "1")) << "standard output was opened again";
    // Held off while the file becomes the run's, the signal ends it as soon as it may.
    kill(run.pid, SIGTERM);
    close(open((dir.path + "/resume").c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_TRUE(run.wait(10000));
    EXPECT_EQ(run.end_signal, SIGTERM);
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
}
