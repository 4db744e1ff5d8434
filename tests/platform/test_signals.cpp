// SIGINT, SIGTERM and SIGHUP with no terminal: the scratch file goes, the status is 128 + the
// signal, and nothing meant for a terminal is written into the output.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/display_support.h"

TEST(Signals, EndTheRunCleanlyAtThePromptAndAtTheKeyWait) {
    for (bool at_key_wait : {false, true}) {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(at_key_wait ? "at the key wait, " : "at the prompt, ") + std::to_string(signal_number));
            TempDirectory dir;
            const std::string screen = dir.path + "/screen.pbm";
            // Standard input stays open, so the run waits where it is until the signal comes.
            BackgroundRun run(RunOptions{{}, at_key_wait ? "hello\n" : "",
                                         {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=" + screen, "DISPLAY="}, dir.path});
            if (at_key_wait) {
                ASSERT_TRUE(wait_until([&] { return file_exists(screen); }, 10000)) << run.err();
                ASSERT_TRUE(file_exists(dir.path + "/WENDRIL.MEM"));
            } else {
                ASSERT_TRUE(wait_until([&] { return run.out().find("seed?") != std::string::npos; }, 10000));
            }
            kill(run.pid, signal_number);
            ASSERT_TRUE(run.wait(10000));
            EXPECT_EQ(run.status, 128 + signal_number);
            EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
            EXPECT_EQ(run.out().find('\x1b'), std::string::npos) << "terminal controls written into a pipe";
            EXPECT_EQ(run.err(), "");
        }
    }
}
