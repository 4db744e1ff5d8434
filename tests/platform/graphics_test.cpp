// The graphics service in process, without a display: what one run's settings leave behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "tests/support/support.h"

namespace {
// Shows the screen once (saving it to WENDRIL_SCREEN) and takes the end of an empty input as the key.
void show_and_wait_for_the_end() {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);
    console_use_descriptors(ends[0], -1);
    graphics_wait_key();
    console_use_descriptors(0, 1);
    close(ends[0]);
}
}  // namespace

TEST(Graphics, AScreenFileThatFailedIsNoFailureOfTheNextSettings) {
    TempDirectory dir;
    setenv("WENDRIL_DISPLAY", "none", 1);
    // A folder taken away during the run: found only at the write, and said so.
    const std::string gone = dir.path + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    setenv("WENDRIL_SCREEN", (gone + "/screen.pbm").c_str(), 1);
    ASSERT_TRUE(graphics_configure());
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    ASSERT_TRUE(graphics_set_mode());
    show_and_wait_for_the_end();
    EXPECT_TRUE(graphics_screen_file_failed());
    graphics_restore_mode();

    setenv("WENDRIL_SCREEN", (dir.path + "/screen.pbm").c_str(), 1);
    ASSERT_TRUE(graphics_configure());
    EXPECT_FALSE(graphics_screen_file_failed()) << "the failure of the settings before is still reported";
    ASSERT_TRUE(graphics_set_mode());
    show_and_wait_for_the_end();
    EXPECT_FALSE(graphics_screen_file_failed());
    graphics_restore_mode();
    unsetenv("WENDRIL_DISPLAY");
    unsetenv("WENDRIL_SCREEN");
}

TEST(Graphics, AFolderRemovedDuringTheRunIsSaidToBeGone) {
    // The current folder too, which the kernel then refuses with "Operation not permitted".
    struct Case {
        const char* name;
        bool relative;
    } cases[] = {{"a folder named", false}, {"the current folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string gone = dir.path + "/gone";
        ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
        char before[4096];
        ASSERT_NE(getcwd(before, sizeof before), nullptr);
        if (c.relative) {
            ASSERT_EQ(chdir(gone.c_str()), 0);
        }
        setenv("WENDRIL_DISPLAY", "none", 1);
        setenv("WENDRIL_SCREEN", c.relative ? "screen.pbm" : (gone + "/screen.pbm").c_str(), 1);
        ASSERT_TRUE(graphics_configure());
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        ASSERT_TRUE(graphics_set_mode());
        show_and_wait_for_the_end();
        testing::internal::CaptureStderr();
        graphics_restore_mode();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(chdir(before), 0);
        unsetenv("WENDRIL_DISPLAY");
        unsetenv("WENDRIL_SCREEN");
        EXPECT_NE(said.find("its folder was removed during the run"), std::string::npos) << said;
    }
}

