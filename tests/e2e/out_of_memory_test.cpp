// Memory running out at every allocation after the scratch file exists, one run for each: the
// run ends with the out-of-memory message, status 1, and leaves neither the scratch file nor a
// temporary, nor half a picture. Never an abort, never a C++ exception let loose.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/support.h"

namespace {
const std::string OUT_OF_MEMORY = "\n     Fatal error:  out of memory.\n";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

TEST(OutOfMemory, AtEveryAllocationAfterTheScratchFileExistsTheRunEndsCleanly) {
    if (interpose_library().empty()) GTEST_SKIP() << "this build has no interposing library";
    for (const char* screen : {"screen.pbm", "screen.png"}) {
        SCOPED_TRACE(screen);
        // The pictures a run saves at its two key waits when nothing fails: a failed run may
        // have saved the first.
        std::vector<std::string> whole;
        for (const char* keys : {"hello\nx", "hello\nSx"}) {
            TempDirectory dir;
            ProgramResult r = run_program(RunOptions{{}, keys, {"WENDRIL_DISPLAY=none", std::string("WENDRIL_SCREEN=") + screen, "DISPLAY="}, dir.path});
            ASSERT_EQ(r.status, 0) << r.err;
            whole.push_back(sha256_of_file(dir.path + "/" + screen));
        }
        bool every_allocation_tried = false;
        long n = 1;
        for (; n <= 2000 && !every_allocation_tried; ++n) {
            SCOPED_TRACE(n);
            TempDirectory dir;
            RunOptions o{{}, "hello\nSx", {"WENDRIL_DISPLAY=none", std::string("WENDRIL_SCREEN=") + screen, "DISPLAY=",
                                           "LD_PRELOAD=" + interpose_library(), "WENDRIL_TEST_FAIL_ALLOCATION=" + std::to_string(n),
                                           "WENDRIL_TEST_FAILED=" + dir.path + "/failed"}, dir.path};
            ProgramResult r = run_program(o);
            EXPECT_EQ(r.end_signal, 0) << "ended by a signal";
            if (!file_exists(dir.path + "/failed")) {
                // The run had fewer allocations than N: every one of them has been failed once.
                every_allocation_tried = true;
                EXPECT_EQ(r.status, 0) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_TRUE(ends_with(r.out, OUT_OF_MEMORY)) << r.out << r.err;
            EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
            // Nothing but the run's own files, and a picture only whole.
            for (const std::string& name : directory_entries(dir.path)) {
                if (name == "failed") continue;
                EXPECT_EQ(name, screen) << "left behind";
                if (name == screen) {
                    std::string digest = sha256_of_file(dir.path + "/" + screen);
                    EXPECT_TRUE(digest == whole[0] || digest == whole[1]) << "half a picture";
                }
            }
        }
        EXPECT_TRUE(every_allocation_tried) << "still failing after " << n << " allocations";
    }
}
