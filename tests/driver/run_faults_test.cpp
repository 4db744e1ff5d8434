// Faults of the scratch file inside one run: the message, the clean-up, the status.
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/files/files.h"
#include "tests/support/file_doubles.h"
#include "tests/support/support.h"

namespace {
struct RunOutcome {
    int status;
    std::string out;
    bool file_left;
};

RunOutcome run_with_fault(FileFault fault, long nth) {
    TempDirectory dir;
    ScriptedConsole console("hello\n");
    files_inject_fault(fault, nth);
    char name[] = "wendril";
    char* argv[] = {name, nullptr};
    int status = run_wendril(1, argv);
    files_inject_fault(FileFault::none, 0);
    return {status, console.output(), file_exists("WENDRIL.MEM")};
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

TEST(RunFaults, AShortWriteDuringTheFillEndsTheRunWithTheDiskSpaceMessage) {
    for (long nth : {1L, 7L, 19L}) {
        RunOutcome r = run_with_fault(FileFault::short_write, nth);
        SCOPED_TRACE(nth);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(ends_with(r.out, "\n     Fatal error:  not enough disk space.\n")) << r.out;
        EXPECT_FALSE(r.file_left);
    }
}

TEST(RunFaults, PagingFailuresAreReportedAfterThePhaseAndTheFileIsDeleted) {
    struct Case {
        FileFault fault;
        long nth;  // the fill makes 19 writes before paging starts
        const char* reason;
    };
    for (Case c : {Case{FileFault::write_error, 20, "writing WENDRIL.MEM failed: Input/output error."},
                   Case{FileFault::read_error, 1, "reading WENDRIL.MEM failed: Input/output error."},
                   Case{FileFault::seek_error, 1, "seeking in WENDRIL.MEM failed"},
                   Case{FileFault::short_write, 25, "not enough disk space."}}) {
        RunOutcome r = run_with_fault(c.fault, c.nth);
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(r.status, 1);
        std::size_t at = r.out.find("\n     Fatal error:  ");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.reason, at), std::string::npos) << r.out.substr(at);
        EXPECT_EQ(r.out.find("VGA"), std::string::npos);
        EXPECT_FALSE(r.file_left);
    }
}
