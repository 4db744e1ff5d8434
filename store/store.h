// Paged record store: the relief's point records in the scratch file, eight pages in memory.
#pragma once
#include <cstdint>
#include <cstring>

constexpr int PAGE_BUFFERS = 8;
constexpr int PAGE_RECORDS = 1820;
constexpr int RECORD_SIZE = 18;
constexpr int PAGE_BYTES = PAGE_RECORDS * RECORD_SIZE;
constexpr const char* SCRATCH_FILE_NAME = "WENDRIL.MEM";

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

inline std::int16_t read_int16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline void write_int16(std::uint8_t* p, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}
inline float read_float(const std::uint8_t* p) {
    std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                      (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    float v;
    std::memcpy(&v, &u, sizeof v);  // not std::bit_cast: Emscripten's libc++ lacks it
    return v;
}
inline void write_float(std::uint8_t* p, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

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

// Store state, program-wide. The page buffers are obtained by the work-array allocation.
extern std::uint8_t** page_buffers;
extern std::int32_t page_first_record[PAGE_BUFFERS];
extern std::int32_t page_last_use[PAGE_BUFFERS];
extern std::int16_t pages_in_memory;
// Advanced by the fill for every buffer it stamps, then each time a call leaves a buffer for
// another: a buffer's stamp is the clock when it was last left, so the least recently used
// buffer is still the one of least stamp.
extern std::int32_t access_clock;
// For every page of the file, the buffer that holds it, or -1: no two buffers hold the same page,
// so this finds the buffer that the scan in buffer order would stop at.
extern std::int8_t* buffer_of_page;

// Counters for tests and benchmarks, since the last fill.
struct StoreCounters {
    std::uint64_t page_reads;
    std::uint64_t page_writes;  // replacements, not the fill
    std::uint64_t fill_pages;
};
extern StoreCounters store_counters;
// The record_at calls since the last fill, counted while counting is on (it is, unless the
// program turns it off: only tests and benchmarks read the count).
extern bool counting_fetches;
extern std::uint64_t fetch_count;
inline std::uint64_t record_fetches() { return fetch_count; }
inline void store_count_fetches(bool on) { counting_fetches = on; }

enum class FillResult { success, no_disk_space, cannot_create };

// Creates (or takes over) the scratch file and takes its lock, so that a second run in the
// same directory is told at once; false, with the reason, when it cannot.
bool open_scratch_file();
// Writes every page with zeroed records, in the scratch file opened before (or opened now).
FillResult fill_scratch_file(std::int32_t record_count);
// The buffer that the last record_at used, with its first record and its address.
extern int recent_buffer;
extern std::int32_t recent_first_record;
extern std::uint8_t* recent_records;
// record_at for a record outside the recent buffer.
std::uint8_t* record_at_elsewhere(std::int32_t n);
// The address of record N inside a page buffer, valid for at least the seven following calls.
// Inline: it runs two and a half million times in a run, mostly in the buffer of the call before.
inline std::uint8_t* record_at(std::int32_t n) {
    if (counting_fetches) ++fetch_count;
    // Neither n nor a first record is ever negative, so this is first <= n < first + PAGE_RECORDS.
    const auto entry = static_cast<std::uint32_t>(n - recent_first_record);
    if (entry < PAGE_RECORDS) return recent_records + std::size_t{entry} * RECORD_SIZE;
    return record_at_elsewhere(n);
}
// Closes the scratch file and deletes it, if this run created it.
void close_scratch_file();

// Why the scratch file could not be created, or why paging failed; empty when all is well.
// Paging failures are remembered until close_scratch_file.
bool store_failed();
const char* store_failure_reason();
