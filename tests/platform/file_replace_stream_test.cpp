// The whole-or-nothing replace of a file written in parts (the book's PDF): the target is the old
// file or the whole new one, and nothing is ever left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/file_replace.h"
#include "tests/support/support.h"

namespace {
void write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}
}  // namespace

TEST(FileReplaceStream, KeptWholeOrNotAtAll) {
    TempDirectory dir;
    const std::string target = dir.path + "/book.pdf";
    write_text(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "abandoned");
        ReplaceStream stream;
        ASSERT_TRUE(file_replace_begin(&stream, target.c_str()));
        std::string written;
        for (int part = 0; part < 1000; ++part) {
            const std::string bytes = "part " + std::to_string(part) + "\n";
            ASSERT_TRUE(file_replace_write(&stream, bytes.data(), bytes.size()));
            written += bytes;
        }
        // Until the end nothing is seen: the old file is there, and nothing beside it.
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"book.pdf"});
        const ReplaceResult result = file_replace_end(&stream, keep);
        EXPECT_EQ(result.error, keep ? 0 : ECANCELED);
        EXPECT_EQ(read_file(target), keep ? written : "old");
        EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"book.pdf"});
        struct stat status;
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u);  // the old file's permissions
    }
}

TEST(FileReplaceStream, AFolderThatIsNotThere) {
    TempDirectory dir;
    ReplaceStream stream;
    const std::string target = dir.path + "/nowhere/book.pdf";
    EXPECT_FALSE(file_replace_begin(&stream, target.c_str()));
    EXPECT_FALSE(file_replace_write(&stream, "x", 1));
    const ReplaceResult result = file_replace_end(&stream, true);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_TRUE(result.making_the_new_file);
    EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{});
}

// A file-size limit reads as a full disk: the write stops short, the old file stays.
TEST(FileReplaceStream, AShortWriteKeepsTheOldFile) {
    TempDirectory dir;
    const std::string target = dir.path + "/book.pdf";
    write_text(target, "old");
    ReplaceStream stream;
    ASSERT_TRUE(file_replace_begin(&stream, target.c_str()));
    // A descriptor that takes no bytes stands for the full disk.
    const int saved = stream.fd;
    stream.fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(stream.fd, 0);
    EXPECT_FALSE(file_replace_write(&stream, "abc", 3));
    EXPECT_EQ(stream.error, ENOSPC);
    close(stream.fd);
    stream.fd = saved;
    const ReplaceResult result = file_replace_end(&stream, true);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(directory_entries(dir.path), std::vector<std::string>{"book.pdf"});
}
