// Seed step and the digit random generator.
#include <cstring>

#include "maze/maze.h"
#include "platform/console/console.h"
#include "platform/console/cursor.h"
#include "program/program.h"

std::int16_t seed_counter[8];
char seed_text[256];

namespace {

constexpr std::int16_t pair_image(int n) { return static_cast<std::int16_t>((41 * n + 17) % 100); }

constexpr std::array<std::int16_t, 100> make_pair_digits(bool tens) {
    std::array<std::int16_t, 100> table{};
    for (int n = 0; n < 100; ++n) {
        const std::int16_t m = pair_image(n);
        table[n] = static_cast<std::int16_t>(tens ? m / 10 : m % 10);
    }
    return table;
}

constexpr std::int16_t RANDOM_MODULUS = 727;

}  // namespace

const std::array<std::int16_t, 100> digit_pair_tens = make_pair_digits(true);
const std::array<std::int16_t, 100> digit_pair_units = make_pair_digits(false);

void seed_text_to_digits(const char* text, std::int16_t digits[8]) {
    std::int16_t n = 0;
    while (n < 8 && text[n] != '\0') ++n;
    for (std::int16_t k = 0; k < 8 - n; ++k) digits[k] = 0;
    for (std::int16_t k = 0; k < n; ++k) {
        // Bytes above 127 reduce the same way, so every byte gives a digit.
        const auto code = static_cast<unsigned char>(text[k]);
        digits[8 - n + k] = static_cast<std::int16_t>(code % 10);
    }
}

void read_seed(std::int16_t digits[8]) {
    console_write("\n     Random number seed?  ");
    console_read_line(seed_text, static_cast<int>(sizeof seed_text));
    read_cursor(&saved_cursor.row, &saved_cursor.column, &saved_cursor.start_line,
                &saved_cursor.end_line);
    set_cursor_shape(32, 32);
    take_seed(seed_text, digits);
}

void take_seed(const char* seed, std::int16_t digits[8]) {
    if (seed != seed_text) {
        std::size_t n = 0;
        while (n + 1 < sizeof seed_text && seed[n] != '\0') ++n;
        std::memcpy(seed_text, seed, n);
        seed_text[n] = '\0';
    }
    spinner_count = 0;
    seed_text_to_digits(seed_text, digits);
    for (int k = 0; k < 8; ++k) seed_counter[k] = digits[k];
    scramble_digits(seed_counter);
}

void scramble_digits(std::int16_t g[8]) {
    for (int pass = 0; pass < 8; ++pass) {
        const std::int16_t a = static_cast<std::int16_t>(10 * g[1] + g[0]);
        const std::int16_t b = static_cast<std::int16_t>(10 * g[3] + g[2]);
        const std::int16_t c = static_cast<std::int16_t>(10 * g[5] + g[4]);
        const std::int16_t d = static_cast<std::int16_t>(10 * g[7] + g[6]);
        g[0] = digit_pair_units[b];
        g[1] = digit_pair_tens[c];
        g[2] = digit_pair_units[c];
        g[3] = digit_pair_units[a];
        g[4] = digit_pair_tens[b];
        g[5] = digit_pair_units[d];
        g[6] = digit_pair_tens[a];
        g[7] = digit_pair_tens[d];
    }
}

void advance_counter(std::int16_t g[8]) {
    for (int k = 0; k < 8; ++k) {
        g[k] = static_cast<std::int16_t>(g[k] + 1);
        if (g[k] < 10) return;
        g[k] = 0;
    }
}

void start_attempt_state(std::int16_t x[8], const std::int16_t g[8]) {
    for (int k = 0; k < 8; ++k) x[k] = static_cast<std::int16_t>(g[k] + 1);
}

std::int16_t next_random(std::int16_t x[8]) {
    std::int16_t s = x[0];
    for (int k = 1; k < 8; ++k) {
        x[k - 1] = x[k];
        s = static_cast<std::int16_t>(s + x[k]);
        if (s >= RANDOM_MODULUS) s = static_cast<std::int16_t>(s - RANDOM_MODULUS);
    }
    x[7] = s;
    return s;
}
