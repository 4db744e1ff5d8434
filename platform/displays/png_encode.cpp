/*
 * Encodes one-bit grey PNGs through libpng, whose functions are looked up at run time and kept for
 * later images. png_encode puts the caller's sink in a shared record; encode then pulls each row
 * from the image's callback, and png_append passes what libpng produces to the sink. An error in
 * libpng or a sink that refuses jumps back into encode, which destroys libpng's structs and
 * reports the failure. Because the record is shared, neither a callback nor a second thread may
 * start another encoding meanwhile.
 */
#include "platform/displays/png_encode.h"

#include <csetjmp>
#include <cstdlib>
#include <png.h>
#include <vector>

#include "platform/system/library.h"
#include "platform/system/memory.h"

namespace {
// Two steps, because # does not expand its argument: the outer macro lets the version numbers be
// replaced first. With 16 for both, the name becomes libpng16.so.16.
#define TEXT_OF_TOKEN(x) #x
#define TEXT_OF(x) TEXT_OF_TOKEN(x)

// The library of the headers this was built with, so that the calls match its structs.
RunTimeLibrary png_library{"libpng" TEXT_OF(PNG_LIBPNG_VER_DLLNUM) ".so." TEXT_OF(PNG_LIBPNG_VER_SONUM),
                           "libpng"};

// decltype takes the signatures from png.h without calling or referring to the functions, so the
// program needs no link to libpng.
struct Png {
    decltype(&png_create_write_struct_2) create_write_struct = nullptr;
    decltype(&png_create_info_struct) create_info_struct = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&png_set_write_fn) set_write_fn = nullptr;
    decltype(&png_longjmp) longjmp_to = nullptr;
    decltype(&png_set_IHDR) set_ihdr = nullptr;
    decltype(&png_set_compression_level) set_compression_level = nullptr;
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
    // Filled aside and copied to lib only when every name was found, so lib never holds a
    // half-filled table.
    Png p;
    bool ok = find(&p.create_write_struct, "png_create_write_struct_2", reason) &&
              find(&p.create_info_struct, "png_create_info_struct", reason) &&
              find(&p.destroy_write_struct, "png_destroy_write_struct", reason) &&
              find(&p.set_longjmp_fn, "png_set_longjmp_fn", reason) &&
              find(&p.set_write_fn, "png_set_write_fn", reason) &&
              find(&p.longjmp_to, "png_longjmp", reason) &&
              find(&p.set_ihdr, "png_set_IHDR", reason) &&
              find(&p.set_compression_level, "png_set_compression_level", reason) &&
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

// The encoding under way (one at a time), reached from libpng's callbacks.
struct Encoding {
    PngSink sink = nullptr;
    void* context = nullptr;
    bool out_of_memory = false;
};
Encoding current;

// Its messages would only repeat, on standard error, what the reason says.
[[noreturn]] void png_failed(png_structp png, png_const_charp) {
    // Lands at the setjmp in encode, which then sees 1. libpng does not allow its error handler to
    // return.
    lib.longjmp_to(png, 1);
    std::abort();  // png_longjmp does not return
}
void png_warned(png_structp, png_const_charp) {}

// libpng's write callback returns nothing, so the error jump is the only way to stop the encoding
// when the sink refuses.
void png_append(png_structp png, png_bytep data, png_size_t n) {
    if (!current.sink(current.context, data, n)) png_failed(png, "the sink takes no more");
}

// Without a flush function libpng would fall back on its own, which expects a stdio file.
void png_no_flush(png_structp) {}

// libpng's and zlib's blocks, so that a failure to get one is told apart from other faults.
png_voidp png_obtain(png_structp, png_alloc_size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) current.out_of_memory = true;
    return block;
}

void png_give_back(png_structp, png_voidp block) { std::free(block); }

PngResult encode(const PngImage& image, std::string* reason) {
    // Loading reports its failure only as text, so the reason itself is asked whether memory was
    // the cause.
    if (!load_png(reason)) return memory_ran_out_in(*reason) ? PngResult::out_of_memory : PngResult::failed;
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned, nullptr,
                                              png_obtain, png_give_back);
    png_infop info = png == nullptr ? nullptr : lib.create_info_struct(png);
    if (info == nullptr) {
        if (png != nullptr) lib.destroy_write_struct(&png, nullptr);
        *reason = "libpng could not start";
        return current.out_of_memory ? PngResult::out_of_memory : PngResult::failed;
    }
    // The row buffer before the jump point: nothing that owns memory may be skipped by the jump.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width + 7) / 8);
    // What png_jmpbuf does, through the loaded library; no buffer means a library of another build.
    std::jmp_buf* jump = lib.set_longjmp_fn(png, longjmp, sizeof(std::jmp_buf));
    if (jump == nullptr) {
        lib.destroy_write_struct(&png, &info);
        *reason = "libpng does not match the one WENDRIL was built with";
        return PngResult::failed;
    }
    // 0 on the first pass, 1 when png_failed jumps here. png and info are not changed between
    // setjmp and the jump, so they still hold what must be destroyed.
    if (setjmp(*jump)) {
        lib.destroy_write_struct(&png, &info);
        *reason = "libpng failed to write the image";
        return current.out_of_memory ? PngResult::out_of_memory : PngResult::failed;
    }
    lib.set_write_fn(png, nullptr, png_append, png_no_flush);
    if (image.compression >= 0) lib.set_compression_level(png, image.compression);
    // One bit of grey a pixel: 1 is white and 0 black, so lit pixels come out white.
    lib.set_ihdr(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // The same buffer serves every row, as libpng is done with it when write_row returns.
        image.row(image.row_context, y, row.data());
        lib.write_row(png, row.data());
    }
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    return PngResult::written;
}
}  // namespace

PngResult png_encode(const PngImage& image, PngSink sink, void* sink_context, std::string* reason) {
    current = Encoding{sink, sink_context, false};
    PngResult result = encode(image, reason);
    // Lets go of the caller's sink and context, which may not outlive this call.
    current = Encoding{};
    return result;
}
