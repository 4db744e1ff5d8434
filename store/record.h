// A record of the relief: one grid point, RECORD_SIZE packed little-endian bytes, with its kind,
// shade, place in the grid and place in the view.
#pragma once
#include <cstdint>
#include <cstring>

constexpr int RECORD_SIZE = 18;

// What a record's kind says of its grid point, and the shade scale: dither densities up to
// SHADE_FULL, then the two marks.
constexpr std::uint8_t KIND_FLOOR = 0;
constexpr std::uint8_t KIND_WALL = 1;
constexpr std::uint8_t KIND_PATH_WALL = 2;
constexpr std::uint8_t SHADE_FULL = 249;
constexpr std::uint8_t SHADE_CHECKERED = 250;
constexpr std::uint8_t SHADE_HIDDEN = 251;

// Record layout, little-endian, packed.
constexpr int OFFSET_KIND = 0;
constexpr int OFFSET_SHADE = 1;
constexpr int OFFSET_ROW = 2;
constexpr int OFFSET_COLUMN = 4;
constexpr int OFFSET_DEPTH = 6;
constexpr int OFFSET_HORIZONTAL = 10;
constexpr int OFFSET_VERTICAL = 14;

inline std::uint8_t read_kind(const std::uint8_t* r) { return r[OFFSET_KIND]; }
inline std::uint8_t read_shade(const std::uint8_t* r) { return r[OFFSET_SHADE]; }
inline void write_kind(std::uint8_t* r, std::uint8_t v) { r[OFFSET_KIND] = v; }
inline void write_shade(std::uint8_t* r, std::uint8_t v) { r[OFFSET_SHADE] = v; }

// The fields are little-endian, as every machine this is built for is: a field is copied whole.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");
inline std::int16_t read_int16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void write_int16(std::uint8_t* p, std::int16_t v) { std::memcpy(p, &v, sizeof v); }
// memcpy, not std::bit_cast: Emscripten's libc++ lacks it.
inline float read_float(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void write_float(std::uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

inline std::int16_t read_row(const std::uint8_t* r) { return read_int16(r + OFFSET_ROW); }
inline std::int16_t read_column(const std::uint8_t* r) { return read_int16(r + OFFSET_COLUMN); }
inline float read_depth(const std::uint8_t* r) { return read_float(r + OFFSET_DEPTH); }
inline float read_horizontal(const std::uint8_t* r) { return read_float(r + OFFSET_HORIZONTAL); }
inline float read_vertical(const std::uint8_t* r) { return read_float(r + OFFSET_VERTICAL); }
inline void write_row(std::uint8_t* r, std::int16_t v) { write_int16(r + OFFSET_ROW, v); }
inline void write_column(std::uint8_t* r, std::int16_t v) { write_int16(r + OFFSET_COLUMN, v); }
// Callers pass doubles through static_cast<float> exactly where a value is stored.
inline void write_depth(std::uint8_t* r, float v) { write_float(r + OFFSET_DEPTH, v); }
inline void write_horizontal(std::uint8_t* r, float v) { write_float(r + OFFSET_HORIZONTAL, v); }
inline void write_vertical(std::uint8_t* r, float v) { write_float(r + OFFSET_VERTICAL, v); }

// The (row, column, depth) triple lies in bytes 2..9; the depth sort moves only these.
constexpr int TRIPLE_OFFSET = OFFSET_ROW;
constexpr int TRIPLE_BYTES = 8;
inline void copy_triple(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to + TRIPLE_OFFSET, from + TRIPLE_OFFSET, TRIPLE_BYTES);
}
