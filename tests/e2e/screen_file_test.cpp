// The screen file against hostile set-ups: links where its temporary or the target would be,
// a full disk, a directory that cannot take a new file, long names, and two runs sharing one
// target. Nothing but the target itself may ever change, and only to a whole picture.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/display_support.h"

namespace {
const std::string PRECIOUS = "precious, not a picture";

RunOptions headless(const std::string& dir, const std::string& screen, const std::string& input = "hello\nq") {
    RunOptions o;
    o.input = input;
    o.directory = dir;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=" + screen, "DISPLAY="};
    return o;
}

// The picture a plain run saves for SEED, from a run of its own.
std::string reference_digest(const std::string& seed) {
    static std::map<std::string, std::string> known;
    auto it = known.find(seed);
    if (it != known.end()) return it->second;
    TempDirectory dir;
    ProgramResult r = run_program(headless(dir.path, "screen.pbm", seed + "\nq"));
    EXPECT_EQ(r.status, 0) << r.err;
    return known[seed] = sha256_of_file(dir.path + "/screen.pbm");
}

void write_text(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Temporaries of the screen file still in DIR, other than those a test planted.
std::vector<std::string> temporaries(const std::string& dir, const std::string& planted = "") {
    std::vector<std::string> found;
    for (const std::string& name : directory_entries(dir))
        if (name.rfind(".wendril-screen-", 0) == 0 && name != planted) found.push_back(name);
    return found;
}

const std::string FIRST_TEMPORARY = ".wendril-screen-aaaaaaaaaaaa";  // from all-zero random bytes
}  // namespace

namespace {
struct HostileCase {
    const char* name;
    std::string target;  // relative to the run's directory
    std::function<void(const std::string& dir)> set_up;
    std::vector<std::string> env;  // interposing library settings; needs the library when given
    bool written;
    std::string planted;  // a planted name that must still be a link to the victim afterwards
};

std::vector<HostileCase> hostile_cases() {
    const std::string long_name = std::string(251, 'n') + ".pbm";
    return {
        {"a link at the old fixed temporary name", "maze.pbm",
         [](const std::string& d) { ASSERT_EQ(symlink("victim", (d + "/maze.pbm.part").c_str()), 0); }, {}, true,
         "maze.pbm.part"},
        {"a file of the user's at the old fixed temporary name", "maze.pbm",
         [](const std::string& d) { write_text(d + "/maze.pbm.part", PRECIOUS); }, {}, true, ""},
        {"a link at the temporary's first name", "maze.pbm",
         [](const std::string& d) { ASSERT_EQ(symlink("victim", (d + "/" + FIRST_TEMPORARY).c_str()), 0); },
         {"WENDRIL_TEST_RANDOM=zeros-once"}, true, FIRST_TEMPORARY},
        {"a link at the first name, without nameless files", "maze.pbm",
         [](const std::string& d) { ASSERT_EQ(symlink("victim", (d + "/" + FIRST_TEMPORARY).c_str()), 0); },
         {"WENDRIL_TEST_RANDOM=zeros-once", "WENDRIL_TEST_NO_TMPFILE=1"}, true, FIRST_TEMPORARY},
        {"the target is a link", "maze.pbm",
         [](const std::string& d) { ASSERT_EQ(symlink("victim", (d + "/maze.pbm").c_str()), 0); }, {}, true, ""},
        {"the target is a directory", "maze.pbm",
         [](const std::string& d) { ASSERT_EQ(mkdir((d + "/maze.pbm").c_str(), 0755), 0); }, {}, false, ""},
        {"a target name of 255 characters", long_name, [](const std::string&) {}, {}, true, ""},
    };
}

// The cases without a setting of the interposing library, or those with one.
void run_hostile_cases(bool with_interposer) {
    for (const HostileCase& c : hostile_cases()) {
        if (c.env.empty() == with_interposer) continue;
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        write_text(dir.path + "/victim", PRECIOUS);
        c.set_up(dir.path);
        RunOptions o = headless(dir.path, c.target);
        for (const std::string& e : c.env) o.env.push_back(e);
        if (!c.env.empty()) o.env.push_back("LD_PRELOAD=" + interpose_library());
        ProgramResult r = run_program(o);
        const std::string target = dir.path + "/" + c.target;
        if (c.written) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_FALSE(is_link(target));
            EXPECT_EQ(sha256_of_file(target), reference_digest("hello"));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("cannot write the screen file"), std::string::npos) << r.err;
        }
        EXPECT_EQ(read_file(dir.path + "/victim"), PRECIOUS);
        if (!c.planted.empty()) {
            EXPECT_TRUE(is_link(dir.path + "/" + c.planted));
        }
        if (file_exists(dir.path + "/maze.pbm.part") && !is_link(dir.path + "/maze.pbm.part")) {
            EXPECT_EQ(read_file(dir.path + "/maze.pbm.part"), PRECIOUS);
        }
        EXPECT_EQ(temporaries(dir.path, c.planted), std::vector<std::string>{});
        EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    }
}
}  // namespace

TEST(ScreenFile, HostileSetUpsChangeNothingButTheTarget) { run_hostile_cases(false); }

TEST(ScreenFile, HostileSetUpsAtTheTemporarysNamesChangeNothingButTheTarget) {
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library (it fixes the names)";
    run_hostile_cases(true);
}

namespace {
// A full disk under the target, with a nameless temporary or (the interposing library taking
// O_TMPFILE away) a named one.
void full_disk_under_the_target(bool nameless) {
    TempDirectory dir;
    const std::string small = dir.path + "/small";
    mkdir(small.c_str(), 0755);
    // Room for the old file and less than the 16,011 bytes of a new picture.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=12k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    write_text(small + "/maze.pbm", PRECIOUS);
    RunOptions o = headless(dir.path, small + "/maze.pbm");
    if (!nameless) {
        o.env.push_back("LD_PRELOAD=" + interpose_library());
        o.env.push_back("WENDRIL_TEST_NO_TMPFILE=1");
    }
    ProgramResult r = run_program(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(small + "/maze.pbm"), PRECIOUS);
    EXPECT_EQ(directory_entries(small), std::vector<std::string>{"maze.pbm"});
    umount(small.c_str());
}
}  // namespace

TEST(ScreenFile, AFullDiskLeavesTheOldPictureAndNothingBeside) { full_disk_under_the_target(true); }

TEST(ScreenFile, AFullDiskLeavesTheOldPictureAndNothingBesideANamedTemporary) {
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library (it takes O_TMPFILE away)";
    full_disk_under_the_target(false);
}

TEST(ScreenFile, AWritableTargetInADirectoryThatCannotTakeANewFileIsLeftAsItWas) {
    if (std::string why = why_no_unprivileged_run(); !why.empty()) GTEST_SKIP() << why;
    // The plan file is saved the same way, and fails the same way.
    struct Case {
        const char *setting, *name, *says;
    } cases[] = {{"WENDRIL_SCREEN=", "maze.pbm", "cannot write the screen file"},
                 {"WENDRIL_PLAN=", "plan.svg", "cannot write the plan file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        // The run works in a directory of its own; only the target's directory is closed to it.
        const std::string work = dir.path + "/work", closed = dir.path + "/closed", target = closed + "/" + c.name;
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
        ASSERT_EQ(chmod(work.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
        write_text(target, PRECIOUS);
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        // Closed to its owner too, for a suite that runs as an ordinary user.
        ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
        RunOptions o = headless(work, "screen.pbm", "hello\nS\nx");
        o.env[1] = c.setting + target;  // in place of the screen file
        o.unprivileged = true;
        ProgramResult r = run_program(o);
        chmod(closed.c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("never rewritten in place"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(target), PRECIOUS);
        EXPECT_EQ(directory_entries(closed), std::vector<std::string>{c.name});
        EXPECT_EQ(directory_entries(work), std::vector<std::string>{});
    }
}

TEST(ScreenFile, TwoRunsSharingATargetEachSaveAWholePicture) {
    const std::string first = reference_digest("hello"), second = reference_digest("12345");
    ASSERT_NE(first, second);
    TempDirectory dir;
    const std::string target = dir.path + "/shared.pbm";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string a = dir.path + "/a", b = dir.path + "/b";
        mkdir(a.c_str(), 0755);
        mkdir(b.c_str(), 0755);
        BackgroundRun run_a(headless(a, target, "hello\nq"));
        BackgroundRun run_b(headless(b, target, "12345\nq"));
        ASSERT_TRUE(run_a.wait(20000));
        ASSERT_TRUE(run_b.wait(20000));
        // Both saved their picture whole; the target holds the one renamed last.
        EXPECT_EQ(run_a.status, 0) << run_a.err();
        EXPECT_EQ(run_b.status, 0) << run_b.err();
        std::string digest = sha256_of_file(target);
        EXPECT_TRUE(digest == first || digest == second) << digest;
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
    }
}

namespace {
struct FileStatus {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};
FileStatus status_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// A run that saves its screen in DIR/NAME under UMASK, through a nameless file or, with
// NO_TMPFILE, a named temporary.
ProgramResult save_under(const std::string& dir, const std::string& name, mode_t mask, bool no_tmpfile,
                         bool unprivileged = false) {
    RunOptions o = headless(dir, name);
    if (no_tmpfile) {
        o.env.push_back("LD_PRELOAD=" + interpose_library());
        o.env.push_back("WENDRIL_TEST_NO_TMPFILE=1");
    }
    o.unprivileged = unprivileged;
    const mode_t before = umask(mask);
    ProgramResult r = run_program(o);
    umask(before);
    return r;
}

std::vector<bool> both_ways() {
    if (interpose_library().empty()) return {false};  // nameless files only in this build
    return {false, true};
}
}  // namespace

TEST(ScreenFile, AReplacedFileKeepsItsModeAndANewOneTakesTheUmask) {
    struct Case {
        const char* name;
        bool exists;   // a file is there before the run
        mode_t before;  // its mode
        mode_t mask;
        mode_t after;
    };
    const Case cases[] = {
        {"a private file stays private", true, 0600, 022, 0600},
        {"a file for the group stays so", true, 0640, 022, 0640},
        {"a file open to all stays so under umask 077", true, 0666, 077, 0666},
        {"an executable bit is kept", true, 0750, 022, 0750},
        {"a new file under umask 022", false, 0, 022, 0644},
        {"a new file under umask 077", false, 0, 077, 0600},
    };
    for (bool no_tmpfile : both_ways()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (no_tmpfile ? ", through a named temporary" : ""));
            TempDirectory dir;
            const std::string target = dir.path + "/shot.pbm";
            if (c.exists) {
                write_text(target, PRECIOUS);
                ASSERT_EQ(chmod(target.c_str(), c.before), 0);
            }
            ProgramResult r = save_under(dir.path, "shot.pbm", c.mask, no_tmpfile);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(sha256_of_file(target), reference_digest("hello"));
            EXPECT_EQ(status_of(target).mode, c.after) << std::oct << status_of(target).mode;
            EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
        }
    }
}

TEST(ScreenFile, ASymbolicLinkAtTheTargetGivesANewFileAndLeavesWhatItLedTo) {
    TempDirectory dir;
    const std::string elsewhere = dir.path + "/elsewhere";
    write_text(elsewhere, PRECIOUS);
    ASSERT_EQ(chmod(elsewhere.c_str(), 0600), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (dir.path + "/shot.pbm").c_str()), 0);
    ProgramResult r = save_under(dir.path, "shot.pbm", 022, false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(is_link(dir.path + "/shot.pbm"));
    EXPECT_EQ(status_of(dir.path + "/shot.pbm").mode, 0644u) << "the link's file is no file replaced";
    EXPECT_EQ(read_file(elsewhere), PRECIOUS);
    EXPECT_EQ(status_of(elsewhere).mode, 0600u);
}

TEST(ScreenFile, AReplacedFileKeepsItsOwnerAndGroupWherePossible) {
    // Root gives the new file to the old one's owner; anyone gives it a group of their own.
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
    gid_t other_group = getegid();
    for (gid_t g : groups)
        if (g != getegid()) other_group = g;
    const bool root = geteuid() == 0;
    if (!root && other_group == getegid()) GTEST_SKIP() << "neither root nor in a second group";
    for (bool no_tmpfile : both_ways()) {
        SCOPED_TRACE(no_tmpfile ? "through a named temporary" : "through a nameless file");
        TempDirectory dir;
        const std::string target = dir.path + "/shot.pbm";
        write_text(target, PRECIOUS);
        const uid_t owner = root ? 65534 : geteuid();
        const gid_t group = root ? 65534 : other_group;
        ASSERT_EQ(chown(target.c_str(), owner, group), 0);
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        ProgramResult r = save_under(dir.path, "shot.pbm", 022, no_tmpfile);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(sha256_of_file(target), reference_digest("hello"));
        const FileStatus after = status_of(target);
        EXPECT_EQ(after.owner, owner);
        EXPECT_EQ(after.group, group);
        EXPECT_EQ(after.mode, 0640u) << std::oct << after.mode;
    }
}

TEST(ScreenFile, AGroupThatCannotBeKeptIsGivenNoAccess) {
    if (std::string why = why_no_run_as_another_user(); !why.empty()) GTEST_SKIP() << why;
    // Root's file in a directory open to all, replaced by a run as nobody: the new file is
    // nobody's, in nobody's group, which must not read what root's group could.
    TempDirectory dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    const std::string target = dir.path + "/shot.pbm";
    write_text(target, PRECIOUS);
    ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
    ProgramResult r = save_under(dir.path, "shot.pbm", 022, false, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sha256_of_file(target), reference_digest("hello"));
    const FileStatus after = status_of(target);
    EXPECT_NE(after.group, 0u);
    EXPECT_EQ(after.mode, 0604u) << std::oct << after.mode;
}
