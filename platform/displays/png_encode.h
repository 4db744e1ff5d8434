// Two-colour PNG images made by libpng, which is opened only when the first one is made: linked,
// it and zlib would cost every run start-up time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Where the encoded bytes go, a piece at a time; false when it can take no more, which fails
// the encoding.
using PngSink = bool (*)(void* context, const void* bytes, std::size_t count);
// Row Y of the image, packed 8 pixels a byte, the first pixel in the high bit, 1 lit.
using PngRow = void (*)(void* context, int y, std::uint8_t* packed);

struct PngImage {
    int width = 0, height = 0;
    PngRow row = nullptr;
    void* row_context = nullptr;
    // zlib's level, 1 (fastest) to 9; -1: libpng's own choice.
    int compression = -1;
};

enum class PngResult { written, failed, out_of_memory };
// REASON says why when it is not written.
PngResult png_encode(const PngImage& image, PngSink sink, void* sink_context, std::string* reason);
