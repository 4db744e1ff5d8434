// Whole runs of the built program, compared with reference pictures by their digests.
#include <gtest/gtest.h>
#include <png.h>

#include "tests/support/support.h"

namespace {
struct PictureCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // seed line, then the keys
    const char* sha256;
};

const std::vector<PictureCase> CASES = {
    {"hello", {}, "hello\nq", "78cf43faa1ff34e175262d4f9b143819eb2949d3a286e8d7d06f80d52b3d05e1"},
    {"hello_solution", {}, "hello\nS\n", "e0278450f1a42dadb7757e6198e7ee997112883de15bc72e1f522e95faeca929"},
    {"hello_lower_s", {}, "hello\nsx", "e0278450f1a42dadb7757e6198e7ee997112883de15bc72e1f522e95faeca929"},
    {"hello_inverted", {"INVERT"}, "hello\nq", "2310ec57f3a69cb5e1b2a82a8324725b86b4c4dd3b8da277ce1867b4c59916ab"},
    {"hello_inverted_lower", {"invert"}, "hello\n", "2310ec57f3a69cb5e1b2a82a8324725b86b4c4dd3b8da277ce1867b4c59916ab"},
    {"empty_line", {}, "\n\n", "25baccd707a6807635635fa87b6b22b1cbc37152a924afa1f5af6bc01cf7ccd0"},
    // End of input before any line: the same maze as the empty line.
    {"no_input", {}, "", "25baccd707a6807635635fa87b6b22b1cbc37152a924afa1f5af6bc01cf7ccd0"},
    // "2" gives the digits of the empty line; only the first eight characters count.
    {"two", {}, "2\nq", "25baccd707a6807635635fa87b6b22b1cbc37152a924afa1f5af6bc01cf7ccd0"},
    {"digits", {}, "12345\nq", "2cdd26c96870c64e4ec3063d62f69224667eca5b382183fa800acb302cd353f2"},
    {"carriage_return", {}, "12345\r\nq", "2cdd26c96870c64e4ec3063d62f69224667eca5b382183fa800acb302cd353f2"},
    {"long_line", {}, "hello" + std::string(400, 'z') + "\nq", nullptr},
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class Pictures : public ::testing::TestWithParam<PictureCase> {};
}  // namespace

TEST_P(Pictures, TheSavedScreenIsTheReferencePicture) {
    const PictureCase& c = GetParam();
    TempDirectory dir;
    RunOptions o;
    o.args = c.args;
    o.input = c.input;
    o.directory = dir.path;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"};
    ProgramResult r = run_program(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(dir.path + "/WENDRIL.MEM"));
    std::string digest = sha256_of_file(dir.path + "/out.pbm");
    if (c.sha256 != nullptr) {
        EXPECT_EQ(digest, c.sha256);
    } else {
        // A line that differs only after its eighth character: the same maze as its first eight.
        TempDirectory other;
        o.input = "hellozzz\nq";
        o.directory = other.path;
        run_program(o);
        EXPECT_EQ(digest, sha256_of_file(other.path + "/out.pbm"));
        EXPECT_EQ(digest.size(), 64u);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Pictures, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pictures, ThePngScreenIsThePictureAsAPersonSeesIt) {
    TempDirectory dir;
    RunOptions o;
    o.input = "hello\nq";
    o.directory = dir.path;
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.png"};
    ProgramResult r = run_program(o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string png = read_file(dir.path + "/out.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // IHDR: width 640, height 480, bit depth 1, greyscale.
    const unsigned char* h = reinterpret_cast<const unsigned char*>(png.data()) + 16;
    EXPECT_EQ((h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3], 640);
    EXPECT_EQ((h[4] << 24) | (h[5] << 16) | (h[6] << 8) | h[7], 480);
    EXPECT_EQ(h[8], 1);
    EXPECT_EQ(h[9], 0);

    // Every output row Y repeats screen row Y * 200 / 480 of the exact picture.
    o.env = {"WENDRIL_DISPLAY=none", "WENDRIL_SCREEN=out.pbm"};
    ASSERT_EQ(run_program(o).status, 0);
    std::string pbm = read_file(dir.path + "/out.pbm");
    const std::string header = "P4\n640 200\n";
    ASSERT_EQ(pbm.size(), header.size() + 80u * 200u);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (dir.path + "/out.png").c_str()), 0);
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr), 0);
    int mismatches = 0;
    for (int y = 0; y < 480; ++y) {
        int row = y * 200 / 480;
        for (int x = 0; x < 640; ++x) {
            bool black = (static_cast<unsigned char>(pbm[header.size() + static_cast<std::size_t>(row * 80 + x / 8)]) >> (7 - x % 8)) & 1;
            mismatches += (grey[static_cast<std::size_t>(y * 640 + x)] == 0) != black;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
