// The saved screen: .pbm with the exact pixels, .png as a person sees the screen.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/files/file_replace.h"
#include "platform/picture/picture.h"
#include "platform/displays/png_encode.h"
#include "platform/displays/screen_file.h"

namespace {
// The encoded picture, whole before any file is touched. A 1-bit 640 x 480 PNG is at most a
// little over its 38,880 bytes of rows, even when nothing compresses.
struct Encoded {
    unsigned char bytes[64 * 1024];
    std::size_t size = 0;
    bool overflow = false;
    bool out_of_memory = false;
};
Encoded encoded;

void append(const void* data, std::size_t n) {
    if (encoded.size + n > sizeof encoded.bytes) {
        encoded.overflow = true;
        return;
    }
    std::memcpy(encoded.bytes + encoded.size, data, n);
    encoded.size += n;
}

void encode_pbm(const std::uint8_t* fb) {
    char header[32];
    int n = std::snprintf(header, sizeof header, "P4\n%d %d\n", SCREEN_WIDTH, SCREEN_HEIGHT);
    append(header, static_cast<std::size_t>(n));
    unsigned char row[SCREEN_WIDTH / 8];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
            unsigned char bits = 0;
            // PBM bit 1 is black: colour 0.
            for (int k = 0; k < 8; ++k) bits = static_cast<unsigned char>((bits << 1) | (fb[y * SCREEN_WIDTH + b * 8 + k] == 0 ? 1 : 0));
            row[b] = bits;
        }
        append(row, sizeof row);
    }
}

bool append_to_encoded(void*, const void* data, std::size_t n) {
    append(data, n);
    return !encoded.overflow;
}

void picture_row(void* fb, int y, std::uint8_t* packed) {
    picture_pack_row(static_cast<const std::uint8_t*>(fb), y, packed);
}

bool encode_png(const std::uint8_t* fb, std::string* reason) {
    PngImage image;
    image.width = PICTURE_WIDTH;
    image.height = PICTURE_HEIGHT;
    image.row = picture_row;
    image.row_context = const_cast<std::uint8_t*>(fb);
    PngResult result = png_encode(image, append_to_encoded, nullptr, reason);
    if (result == PngResult::out_of_memory) encoded.out_of_memory = true;
    return result == PngResult::written;
}
}  // namespace

ScreenFileResult screen_file_write(const std::string& path, const std::uint8_t* fb, std::string* reason) {
    encoded.size = 0;
    encoded.overflow = false;
    encoded.out_of_memory = false;
    bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    if (png ? !encode_png(fb, reason) : (encode_pbm(fb), encoded.overflow)) {
        if (encoded.out_of_memory) return ScreenFileResult::out_of_memory;
        if (!png) *reason = "the picture does not fit its buffer";
        return ScreenFileResult::failed;
    }
    return screen_file_replace(path, encoded.bytes, encoded.size, reason) ? ScreenFileResult::written
                                                                          : ScreenFileResult::failed;
}

bool screen_file_replace(const std::string& path, const void* bytes, std::size_t count, std::string* reason) {
    ReplaceResult replaced = file_replace(path.c_str(), bytes, count);
    if (replaced.error == 0) return true;
    *reason = std::strerror(replaced.error);
    // The folder was there when the run began.
    if (replaced.making_the_new_file && replaced.error == ENOENT) *reason = "its folder was removed during the run";
    if (replaced.making_the_new_file && replaced.error == EACCES && access(path.c_str(), W_OK) == 0) {
        // Rewritten in place, a failure halfway would destroy the old picture.
        *reason += " (its directory cannot take the new file that replaces it; the file itself is never rewritten in place)";
    }
    return false;
}
