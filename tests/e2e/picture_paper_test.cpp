// Around the picture, in the whole cells a terminal image takes, lies the picture's own paper:
// black, or white in INVERT, never a line of the other colour. Checked on the sixel image
// itself, decoded, at cells that the picture does not fill exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace {
// A sixel image: WIDTH x HEIGHT, each pixel's grey (0 to 100 as sixel colours have it), -1 unset.
struct SixelImage {
    int width = 0, height = 0;
    std::vector<int> grey;
    int at(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

// Reads numbers separated by ';' from TEXT at I.
std::vector<int> numbers(const std::string& text, std::size_t* i) {
    std::vector<int> out{0};
    for (; *i < text.size(); ++*i) {
        char c = text[*i];
        if (c >= '0' && c <= '9') out.back() = out.back() * 10 + (c - '0');
        else if (c == ';') out.push_back(0);
        else break;
    }
    return out;
}

// The first sixel image in OUTPUT (DCS ... q data ST).
SixelImage decode_sixels(const std::string& output) {
    SixelImage image;
    std::size_t start = output.find("\x1bP");
    if (start == std::string::npos) return image;
    std::size_t i = output.find('q', start);
    std::size_t end = output.find("\x1b\\", start);
    if (i == std::string::npos || end == std::string::npos) return image;
    std::vector<int> palette(256, -1);
    int colour = 0, x = 0, band = 0;
    ++i;
    while (i < end) {
        char c = output[i];
        if (c == '"') {
            ++i;
            std::vector<int> n = numbers(output, &i);
            if (n.size() == 4) {
                image.width = n[2];
                image.height = n[3];
                image.grey.assign(static_cast<std::size_t>(image.width) * image.height, -1);
            }
        } else if (c == '#') {
            ++i;
            std::vector<int> n = numbers(output, &i);
            if (n.size() == 5 && n[0] < 256) palette[n[0]] = (n[2] + n[3] + n[4]) / 3;
            colour = n[0] < 256 ? n[0] : 0;
        } else if (c == '$' || c == '-') {
            x = 0;
            band += c == '-' ? 1 : 0;
            ++i;
        } else {
            int repeat = 1;
            if (c == '!') {
                ++i;
                repeat = numbers(output, &i)[0];
                c = output[i];
            }
            ++i;
            if (c < '?' || c > '~') continue;
            for (int r = 0; r < repeat; ++r, ++x) {
                for (int bit = 0; bit < 6; ++bit) {
                    int y = band * 6 + bit;
                    if (((c - '?') >> bit & 1) != 0 && x < image.width && y < image.height)
                        image.grey[static_cast<std::size_t>(y) * image.width + x] = palette[colour];
                }
            }
        }
    }
    return image;
}
}  // namespace

TEST(PicturePaper, TheSixelImagesEdgesAreThePicturesPaperInBothColours) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int paper;  // grey of the paper, as sixel colours give it
    };
    const Case cases[] = {{"black paper", {}, 0}, {"INVERT: white paper", {"INVERT"}, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        // Cells of 7 x 15 pixels: the picture (440 x 330 here) does not fill the last column of cells.
        PtyRun run(dir.path, {}, c.args, PtyMode::session_leader, 80, 24, 80 * 7, 24 * 15);
        ASSERT_TRUE(run.wait_for("Random number seed?", 10000)) << run.error();
        run.send("hello\r");
        ASSERT_TRUE(run.wait_for("\x1b[c", 10000));
        run.send("\x1b[?2;0;1000;1000S\x1b[?62;4c");
        ASSERT_TRUE(run.wait_for("\x1b[?1049h", 20000));
        const std::size_t screen_at = run.output.find("\x1b[?1049h");
        ASSERT_TRUE(run.wait_for("\x1b\\", 20000, screen_at)) << "no sixel image";
        SixelImage image = decode_sixels(run.output.substr(screen_at));
        ASSERT_GT(image.width, 0) << "no raster attributes";
        EXPECT_NE(image.width % 7, 440 % 7) << "the case no longer needs padding";
        int off_paper = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x : {0, image.width - 1}) off_paper += image.at(x, y) != c.paper ? 1 : 0;
        for (int x = 0; x < image.width; ++x)
            for (int y : {0, image.height - 1}) off_paper += image.at(x, y) != c.paper ? 1 : 0;
        EXPECT_EQ(off_paper, 0) << "pixels at the image's edges that are not the paper (" << image.width << " x "
                                << image.height << ")";
        run.send("x");
        ASSERT_TRUE(run.ended(10000));
        EXPECT_EQ(run.status, 0) << run.error();
    }
}
