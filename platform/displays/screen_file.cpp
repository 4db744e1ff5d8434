// The saved screen: .pbm with the exact pixels, .png as a person sees the screen.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <unistd.h>

#include "platform/files/file_replace.h"
#include "platform/system/library.h"
#include "platform/system/memory.h"
#include "platform/picture/picture.h"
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

#define TEXT_OF_TOKEN(x) #x
#define TEXT_OF(x) TEXT_OF_TOKEN(x)

// libpng is opened only when a .png is written: linked, it and zlib cost every run start-up time.
// It is the library of the headers this was built with, so that the calls match its structs.
RunTimeLibrary png_library{"libpng" TEXT_OF(PNG_LIBPNG_VER_DLLNUM) ".so." TEXT_OF(PNG_LIBPNG_VER_SONUM),
                           "libpng"};

struct Png {
    decltype(&png_create_write_struct_2) create_write_struct = nullptr;
    decltype(&png_create_info_struct) create_info_struct = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&png_set_write_fn) set_write_fn = nullptr;
    decltype(&png_longjmp) longjmp_to = nullptr;
    decltype(&png_set_IHDR) set_ihdr = nullptr;
    decltype(&png_write_info) write_info = nullptr;
    decltype(&png_write_row) write_row = nullptr;
    decltype(&png_write_end) write_end = nullptr;
};

Png lib;

template <typename F>
bool find(F* slot, const char* name, std::string* reason) {
    return library_find(png_library, slot, name, reason);
}

bool load_png(std::string* reason) {
    if (png_library.handle != nullptr) return true;
    if (!library_open(png_library, reason)) return false;
    Png p;
    bool ok = find(&p.create_write_struct, "png_create_write_struct_2", reason) &&
              find(&p.create_info_struct, "png_create_info_struct", reason) &&
              find(&p.destroy_write_struct, "png_destroy_write_struct", reason) &&
              find(&p.set_longjmp_fn, "png_set_longjmp_fn", reason) &&
              find(&p.set_write_fn, "png_set_write_fn", reason) &&
              find(&p.longjmp_to, "png_longjmp", reason) &&
              find(&p.set_ihdr, "png_set_IHDR", reason) &&
              find(&p.write_info, "png_write_info", reason) &&
              find(&p.write_row, "png_write_row", reason) &&
              find(&p.write_end, "png_write_end", reason);
    if (!ok) {
        library_close(png_library);
        return false;
    }
    lib = p;
    return true;
}

// Its messages would only repeat, on standard error, what the reason says.
[[noreturn]] void png_failed(png_structp png, png_const_charp) {
    lib.longjmp_to(png, 1);
    std::abort();  // png_longjmp does not return
}
void png_warned(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t n) {
    append(data, n);
    if (encoded.overflow) png_failed(png, "the picture does not fit its buffer");
}

void png_no_flush(png_structp) {}

// libpng's and zlib's blocks, so that a failure to get one is told apart from other faults.
png_voidp png_obtain(png_structp, png_alloc_size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) encoded.out_of_memory = true;
    return block;
}

void png_give_back(png_structp, png_voidp block) { std::free(block); }

bool encode_png(const std::uint8_t* fb, std::string* reason) {
    if (!load_png(reason)) {
        encoded.out_of_memory = memory_ran_out_in(*reason);
        return false;
    }
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned, nullptr,
                                                png_obtain, png_give_back);
    png_infop info = png == nullptr ? nullptr : lib.create_info_struct(png);
    if (info == nullptr) {
        if (png != nullptr) lib.destroy_write_struct(&png, nullptr);
        *reason = "libpng could not start";
        return false;
    }
    unsigned char row[SCREEN_WIDTH / 8];
    // What png_jmpbuf does, through the loaded library; no buffer means a library of another build.
    std::jmp_buf* jump = lib.set_longjmp_fn(png, longjmp, sizeof(std::jmp_buf));
    if (jump == nullptr) {
        lib.destroy_write_struct(&png, &info);
        *reason = "libpng does not match the one WENDRIL was built with";
        return false;
    }
    if (setjmp(*jump)) {
        lib.destroy_write_struct(&png, &info);
        *reason = "libpng failed to write the image";
        return false;
    }
    lib.set_write_fn(png, nullptr, png_append, png_no_flush);
    lib.set_ihdr(png, info, PICTURE_WIDTH, PICTURE_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        picture_pack_row(fb, y, row);
        lib.write_row(png, row);
    }
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    return true;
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
