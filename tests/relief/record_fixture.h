// A test's own record store (in-memory scratch file) and maze grids, shared by the relief and
// render tests.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/files/files.h"
#include "tests/support/file_doubles.h"
#include "store/store.h"
#include "tests/support/support.h"

struct PointValues {
    std::uint8_t kind = 0, shade = 0;
    std::int16_t row = 0, column = 0;
    float depth = 0.0f, horizontal = 0.0f, vertical = 0.0f;
};

inline void put_point(std::int32_t n, const PointValues& p) {
    std::uint8_t* r = record_at(n);
    write_kind(r, p.kind);
    write_shade(r, p.shade);
    write_row(r, p.row);
    write_column(r, p.column);
    write_depth(r, p.depth);
    write_horizontal(r, p.horizontal);
    write_vertical(r, p.vertical);
}

inline PointValues get_point(std::int32_t n) {
    const std::uint8_t* r = record_at(n);
    return PointValues{read_kind(r),  read_shade(r),      read_row(r),     read_column(r),
                       read_depth(r), read_horizontal(r), read_vertical(r)};
}

inline std::vector<std::uint8_t> record_bytes(std::int32_t n) {
    const std::uint8_t* r = record_at(n);
    return std::vector<std::uint8_t>(r, r + RECORD_SIZE);
}

inline std::uint32_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Work arrays of the run's shapes, an empty maze (all floor, no path) and a store of COUNT
// records in memory.
class RecordTest : public ::testing::Test {
protected:
    WorkArrays arrays;

    void SetUp() override {
        files_use_backend(FileBackend::memory);
        for (int r = 0; r < dimensions.cell_rows; ++r)
            std::memset(run_state.cell_grid[r], ' ', dimensions.cell_columns);
        for (int r = 0; r < dimensions.raster_rows; ++r)
            std::memset(run_state.wall_raster[r], ' ', dimensions.raster_columns);
    }
    void TearDown() override { close_scratch_file(); }

    void fill(std::int32_t count) { ASSERT_EQ(fill_scratch_file(count), FillResult::success); }
};

// A case of a parameterised test named by its description, its other characters as "_".
template <typename Case>
std::string name_of_case(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}
