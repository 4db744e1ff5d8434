// The saved screen: .pbm with the exact pixels, .png as a person sees the screen.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <png.h>
#include <string>
#include <unistd.h>

#include "platform/display.h"
#include "platform/graphics.h"

namespace {
// Taller than the framebuffer is stored: write_png repeats or skips source rows to reach this
// height, while the width stays SCREEN_WIDTH.
constexpr int PNG_HEIGHT = 480;

// FB holds a byte a pixel, row after row. On false, errno is left for screen_file_write to turn
// into the reason.
bool write_pbm(std::FILE* f, const std::uint8_t* fb) {
    if (std::fprintf(f, "P4\n%d %d\n", SCREEN_WIDTH, SCREEN_HEIGHT) < 0) return false;
    unsigned char row[SCREEN_WIDTH / 8];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
            // Shifting left puts the leftmost pixel in the highest bit: pixels 0,1,1,1,1,1,1,1
            // pack to 0x80 here, and to 0x7F in write_png, where the sense is reversed.
            unsigned char bits = 0;
            // PBM bit 1 is black: colour 0.
            for (int k = 0; k < 8; ++k) bits = static_cast<unsigned char>((bits << 1) | (fb[y * SCREEN_WIDTH + b * 8 + k] == 0 ? 1 : 0));
            row[b] = bits;
        }
        if (std::fwrite(row, 1, sizeof row, f) != sizeof row) return false;
    }
    return true;
}

// libpng is opened only when a .png is written: linked, it and zlib cost every run start-up time.
struct Png {
    // Non-null only once every pointer below is filled, so it doubles as the mark that the table
    // can be used.
    void* library = nullptr;
    decltype(&png_create_write_struct) create_write_struct = nullptr;
    decltype(&png_create_info_struct) create_info_struct = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&png_init_io) init_io = nullptr;
    decltype(&png_set_IHDR) set_ihdr = nullptr;
    decltype(&png_write_info) write_info = nullptr;
    decltype(&png_write_row) write_row = nullptr;
    decltype(&png_write_end) write_end = nullptr;
};

Png lib;

#define TEXT_OF_TOKEN(x) #x
// Two steps, because # takes its argument unexpanded: used directly, TEXT_OF_TOKEN would give the
// macro's name and not its value.
#define TEXT_OF(x) TEXT_OF_TOKEN(x)

template <typename F>
bool find(void* library, F* slot, const char* name, std::string* reason) {
    *slot = reinterpret_cast<F>(dlsym(library, name));
    if (*slot == nullptr) *reason = std::string("libpng has no ") + name;
    return *slot != nullptr;
}

bool load_png(std::string* reason) {
    if (lib.library != nullptr) return true;
    // The library of the headers this was built with, so that the calls match its structs.
    const char* soname = "libpng" TEXT_OF(PNG_LIBPNG_VER_DLLNUM) ".so." TEXT_OF(PNG_LIBPNG_VER_SONUM);
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the
    // middle of a drawing call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        *reason = error != nullptr ? error : std::string(soname) + " cannot be loaded";
        return false;
    }
    // Filled aside and copied to lib only when complete: after a failure lib.library is still
    // null, and the next call tries again.
    Png p;
    p.library = library;
    // The chain stops at the first missing function, so the reason names that one.
    bool ok = find(library, &p.create_write_struct, "png_create_write_struct", reason) &&
              find(library, &p.create_info_struct, "png_create_info_struct", reason) &&
              find(library, &p.destroy_write_struct, "png_destroy_write_struct", reason) &&
              find(library, &p.set_longjmp_fn, "png_set_longjmp_fn", reason) &&
              find(library, &p.init_io, "png_init_io", reason) &&
              find(library, &p.set_ihdr, "png_set_IHDR", reason) &&
              find(library, &p.write_info, "png_write_info", reason) &&
              find(library, &p.write_row, "png_write_row", reason) &&
              find(library, &p.write_end, "png_write_end", reason);
    if (!ok) {
        dlclose(library);
        return false;
    }
    lib = p;
    return true;
}

// F stays open on every path; the caller closes it.
bool write_png(std::FILE* f, const std::uint8_t* fb, std::string* reason) {
    if (!load_png(reason)) return false;
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        *reason = "libpng could not start";
        return false;
    }
    png_infop info = lib.create_info_struct(png);
    if (info == nullptr) {
        lib.destroy_write_struct(&png, nullptr);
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
    // An error in any libpng call below jumps back here with a non-zero value. The jump runs no
    // destructors, so keep objects that need one out of the code from here to the end; png and
    // info are not reassigned after this point, so they still hold their values.
    if (setjmp(*jump)) {
        lib.destroy_write_struct(&png, &info);
        *reason = "libpng failed to write the image";
        return false;
    }
    lib.init_io(png, f);
    lib.set_ihdr(png, info, SCREEN_WIDTH, PNG_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    for (int y = 0; y < PNG_HEIGHT; ++y) {
        // Multiplied before dividing, so the source row advances evenly; the last y, 479, still
        // gives a row below SCREEN_HEIGHT.
        const std::uint8_t* src = fb + (y * SCREEN_HEIGHT / PNG_HEIGHT) * SCREEN_WIDTH;
        for (int b = 0; b < SCREEN_WIDTH / 8; ++b) {
            unsigned char bits = 0;
            // 1-bit greyscale: 1 is white, colour 1.
            for (int k = 0; k < 8; ++k) bits = static_cast<unsigned char>((bits << 1) | (src[b * 8 + k] & 1));
            row[b] = bits;
        }
        lib.write_row(png, row);
    }
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool screen_file_write(const std::string& path, const std::uint8_t* fb, std::string* reason) {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::string temporary = path + ".part";
    // Truncates a .part left by an earlier run.
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    // Judged by the target's name, since the temporary ends in .part. Case counts: "a.PNG" is
    // written as PBM. The size test keeps the subtraction from wrapping on short names.
    bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    // Cleared so that an old error is not reported as this one; if the failed write sets none, EIO
    // stands in.
    errno = 0;
    bool ok = png ? write_png(f, fb, reason) : write_pbm(f, fb);
    if (!ok && !png) *reason = std::strerror(errno != 0 ? errno : EIO);
    // Buffered bytes may meet a full disk only now. The flush runs even after a failure, but the
    // first reason is kept.
    if (std::fflush(f) != 0 && ok) {
        ok = false;
        *reason = std::strerror(errno);
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        *reason = std::strerror(errno);
    }
    // Only after a successful close, so the target is replaced by a complete file or keeps its old
    // contents.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        *reason = std::strerror(errno);
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}
