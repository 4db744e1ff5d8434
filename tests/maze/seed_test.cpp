/*
 * Follows a seed from text to random numbers: the text becomes eight digits, these are scrambled
 * into a counter, and the counter is either advanced or turned into a generator state that yields
 * values below 727. The steps are tested apart from each other against fixed arrays. Text is
 * aligned to index 7, while the counter has its low digit at index 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "maze/maze.h"

namespace {

using Digits = std::array<std::int16_t, 8>;

Digits digits_of(const std::string& text) {
    Digits d;
    // No digit can be -1, so a position that the conversion leaves unwritten makes the comparison
    // fail.
    d.fill(-1);
    seed_text_to_digits(text.c_str(), d.data());
    return d;
}

TEST(SeedDigits, RightAlignedCodesModuloTen) {
    struct Case {
        std::string text;
        Digits digits;
    } cases[] = {
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"2", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"22", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"12345", {0, 0, 0, 9, 0, 1, 2, 3}},
        {"1234567890", {9, 0, 1, 2, 3, 4, 5, 6}},
        {"12345678zzz", {9, 0, 1, 2, 3, 4, 5, 6}},
        {"A", {0, 0, 0, 0, 0, 0, 0, 5}},
        {" ", {0, 0, 0, 0, 0, 0, 0, 2}},
        {"hello", {0, 0, 0, 4, 1, 8, 8, 1}},
        // Bytes above 127 reduce like the others: 200 -> 0, 255 -> 5, 129 -> 9.
        {"\xC8\xFF\x81", {0, 0, 0, 0, 0, 0, 5, 9}},
    };
    // In ASCII '1' is 49 and '2' is 50, so "12345" gives 9, 0, 1, 2, 3 after three zeros. As '2'
    // gives 0, "2" and "22" equal the empty text. Beyond eight characters the first eight count.
    for (const auto& c : cases) EXPECT_EQ(digits_of(c.text), c.digits) << '"' << c.text << '"';
}

TEST(SeedDigits, TextEndsAtTheZeroByte) {
    const char text[] = {'1', '2', '\0', '4', '5', '6', '7', '8', '9', '\0'};
    Digits d;
    seed_text_to_digits(text, d.data());
    EXPECT_EQ(d, (Digits{0, 0, 0, 0, 0, 0, 9, 0}));
}

TEST(DigitPairTable, IsTheFixedBijection) {
    std::set<int> images;
    for (int n = 0; n < 100; ++n) {
        ASSERT_GE(digit_pair_tens[n], 0);
        ASSERT_LE(digit_pair_tens[n], 9);
        ASSERT_GE(digit_pair_units[n], 0);
        ASSERT_LE(digit_pair_units[n], 9);
        // With both digits in 0 to 9, each pair is a distinct number from 0 to 99, so 100
        // different images of 100 inputs prove that none is repeated or left out.
        images.insert(10 * digit_pair_tens[n] + digit_pair_units[n]);
    }
    EXPECT_EQ(images.size(), 100u);
    // m(0) = 17, m(1) = 58, m(99) = 76.
    EXPECT_EQ(digit_pair_tens[0], 1);
    EXPECT_EQ(digit_pair_units[0], 7);
    EXPECT_EQ(digit_pair_tens[1], 5);
    EXPECT_EQ(digit_pair_units[1], 8);
    EXPECT_EQ(digit_pair_tens[99], 7);
    EXPECT_EQ(digit_pair_units[99], 6);
}

TEST(ScrambleDigits, ReferenceCounters) {
    struct Case {
        Digits in, out;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, {8, 9, 1, 5, 5, 6, 6, 9}},
        {{0, 0, 0, 9, 0, 1, 2, 3}, {8, 2, 6, 7, 5, 0, 8, 9}},
        {{0, 0, 0, 4, 1, 8, 8, 1}, {0, 8, 9, 8, 1, 6, 4, 0}},
    };
    // Scrambling overwrites its argument, so the loop works on a copy of each case.
    for (auto c : cases) {
        scramble_digits(c.in.data());
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(AdvanceCounter, CarriesFromTheLowDigit) {
    struct Case {
        Digits in, out;
    } cases[] = {
        {{9, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {{9, 9, 9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{3, 5, 0, 0, 0, 0, 0, 0}, {4, 5, 0, 0, 0, 0, 0, 0}},
        {{9, 9, 9, 2, 0, 0, 0, 7}, {0, 0, 0, 3, 0, 0, 0, 7}},
    };
    // A carry runs through leading nines and stops at the first other digit: 9, 9, 9, 2 becomes 0,
    // 0, 0, 3 and the later digits stay. Eight nines wrap round to zeros.
    for (auto c : cases) {
        advance_counter(c.in.data());
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(Generator, StartStateIsCounterPlusOne) {
    const Digits g{0, 9, 1, 8, 2, 7, 3, 6};
    Digits x;
    start_attempt_state(x.data(), g.data());
    EXPECT_EQ(x, (Digits{1, 10, 2, 9, 3, 8, 4, 7}));
}

TEST(Generator, AdditiveLaggedSteps) {
    Digits x{1, 1, 1, 1, 1, 1, 1, 1};
    // The new value is the sum of all eight entries modulo 727. It is appended while the first
    // entry drops out, so the next sum is 7 + 8 = 15.
    EXPECT_EQ(next_random(x.data()), 8);
    EXPECT_EQ(x, (Digits{1, 1, 1, 1, 1, 1, 1, 8}));
    EXPECT_EQ(next_random(x.data()), 15);
    EXPECT_EQ(x, (Digits{1, 1, 1, 1, 1, 1, 8, 15}));

    Digits y{700, 100, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(next_random(y.data()), 73);
    EXPECT_EQ(y, (Digits{100, 0, 0, 0, 0, 0, 0, 73}));
}

TEST(Generator, LargestStateStaysInRange) {
    // Every partial sum passes 727, so each addition needs its own reduction.
    Digits x{726, 726, 726, 726, 726, 726, 726, 726};
    // 726 is -1 modulo 727, so eight of them give -8, which is 719.
    EXPECT_EQ(next_random(x.data()), (8 * 726) % 727);
    EXPECT_EQ(x[7], 719);
    EXPECT_EQ(x[0], 726);
}

}  // namespace
