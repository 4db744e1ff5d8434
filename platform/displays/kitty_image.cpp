/*
 * Packs a byte-a-pixel picture into a PNG in memory, turns that into base64 and wraps the text in
 * kitty graphics sequences. png_encode drives the first step: it asks lit_row for each row and
 * hands its output to append_bytes, and both reach their data through context pointers to what
 * kitty_image holds. The caller's text is touched only once the PNG is complete, so a failed
 * encoding leaves it as it was.
 */
#include "platform/displays/kitty_image.h"

#include <cstdio>

namespace {
// zlib's fastest level: the picture is long runs of two colours, which it packs within 7 % of
// the usual level's bytes (the screen file's), in less time.
constexpr int KITTY_PNG_COMPRESSION = 1;
// The protocol's largest piece of base64 a sequence may carry.
constexpr std::size_t KITTY_CHUNK = 4096;

struct LitImage {
    const std::vector<std::uint8_t>* lit;
    int width;
};

void lit_row(void* context, int y, std::uint8_t* packed) {
    const LitImage& image = *static_cast<const LitImage*>(context);
    const std::uint8_t* row = image.lit->data() + static_cast<std::size_t>(y) * image.width;
    for (int b = 0; b < (image.width + 7) / 8; ++b) {
        std::uint8_t bits = 0;
        for (int k = 0; k < 8; ++k) {
            const int x = b * 8 + k;
            // Pixels past the right edge count as 0: a width of 10 takes 2 bytes, the second with
            // pixels 8 and 9 in its top two bits. A value above 1 would spill into its neighbours'
            // bits.
            bits = static_cast<std::uint8_t>((bits << 1) | (x < image.width ? row[x] : 0));
        }
        packed[b] = bits;
    }
}

bool append_bytes(void* context, const void* bytes, std::size_t count) {
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    auto* to = static_cast<std::vector<std::uint8_t>*>(context);
    to->insert(to->end(), from, from + count);
    return true;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Missing bytes of the last group count as 0 and their digits become '='. The single byte
        // 0x4D gives 0x4D0000, digits 19 and 16, so "TQ==".
        const unsigned v = (static_cast<unsigned>(bytes[i]) << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) |
                           (left > 2 ? bytes[i + 2] : 0);
        text += DIGITS[(v >> 18) & 63];
        text += DIGITS[(v >> 12) & 63];
        text += left > 1 ? DIGITS[(v >> 6) & 63] : '=';
        text += left > 2 ? DIGITS[v & 63] : '=';
    }
    return text;
}
}  // namespace

PngResult kitty_image(const std::vector<std::uint8_t>& lit, int width, int height, unsigned id, std::string* out,
                      std::string* reason) {
    LitImage source{&lit, width};
    PngImage image;
    image.width = width;
    image.height = height;
    image.row = lit_row;
    image.row_context = &source;
    image.compression = KITTY_PNG_COMPRESSION;
    std::vector<std::uint8_t> png;
    PngResult made = png_encode(image, append_bytes, &png, reason);
    if (made != PngResult::written) return made;
    const std::string payload = base64(png);
    // a=T: sent and shown at once; C=1: the cursor stays, so an image at the foot never scrolls.
    char head[64];
    int n = std::snprintf(head, sizeof head, "\x1b_Ga=T,f=100,i=%u,q=2,C=1", id);
    // The chunk is a multiple of 4, so no group of four digits is split. A payload of 10000 goes
    // out as 4096, 4096 and 1808, with m=1, m=1 and m=0.
    for (std::size_t at = 0; at < payload.size() || at == 0; at += KITTY_CHUNK) {
        const bool more = at + KITTY_CHUNK < payload.size();
        if (at == 0) out->append(head, static_cast<std::size_t>(n));
        else out->append("\x1b_Gq=2");
        out->append(more ? ",m=1;" : ",m=0;");
        out->append(payload, at, KITTY_CHUNK);
        out->append("\x1b\\");
    }
    return PngResult::written;
}

std::string kitty_delete(unsigned id) {
    char text[48];
    int n = std::snprintf(text, sizeof text, "\x1b_Ga=d,d=I,i=%u,q=2\x1b\\", id);
    return std::string(text, static_cast<std::size_t>(n));
}
