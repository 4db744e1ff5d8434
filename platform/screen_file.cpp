// The saved screen: .pbm with the exact pixels, .png as a person sees the screen.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <unistd.h>

#include "platform/display.h"
#include "platform/graphics.h"

namespace {
constexpr int PNG_HEIGHT = 480;

bool write_pbm(std::FILE* f, const std::uint8_t* fb) {
    if (std::fprintf(f, "P4\n%d %d\n", SCREEN_WIDTH, SCREEN_HEIGHT) < 0) return false;
    unsigned char row[SCREEN_WIDTH / 8];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
            unsigned char bits = 0;
            // PBM bit 1 is black: colour 0.
            for (int k = 0; k < 8; ++k) bits = static_cast<unsigned char>((bits << 1) | (fb[y * SCREEN_WIDTH + b * 8 + k] == 0 ? 1 : 0));
            row[b] = bits;
        }
        if (std::fwrite(row, 1, sizeof row, f) != sizeof row) return false;
    }
    return true;
}

bool write_png(std::FILE* f, const std::uint8_t* fb, std::string* reason) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        *reason = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *reason = "libpng could not start";
        return false;
    }
    unsigned char row[SCREEN_WIDTH / 8];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *reason = "libpng failed to write the image";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, PNG_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < PNG_HEIGHT; ++y) {
        const std::uint8_t* src = fb + (y * SCREEN_HEIGHT / PNG_HEIGHT) * SCREEN_WIDTH;
        for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
            unsigned char bits = 0;
            // 1-bit greyscale: 1 is white, colour 1.
            for (int k = 0; k < 8; ++k) bits = static_cast<unsigned char>((bits << 1) | (src[b * 8 + k] & 1));
            row[b] = bits;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool screen_file_write(const std::string& path, const std::uint8_t* fb, std::string* reason) {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    errno = 0;
    bool ok = png ? write_png(f, fb, reason) : write_pbm(f, fb);
    if (!ok && !png) *reason = std::strerror(errno != 0 ? errno : EIO);
    if (std::fflush(f) != 0 && ok) {
        ok = false;
        *reason = std::strerror(errno);
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        *reason = std::strerror(errno);
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        *reason = std::strerror(errno);
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}
