// What wendril-book reads and shows: seed lines, seeds as labels, the system's paper, --count's
// candidates.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "book/book.h"
#include "tests/support/support.h"

TEST(BookSeeds, LinesAsWendrilReadsThem) {
    // A newline ends a line rather than starting another, so "one\n" gives one seed, yet the empty
    // line between two newlines is kept as an empty seed. The carriage return before a newline is
    // dropped, and a last line needs no newline.
    EXPECT_EQ(seed_lines("hello\nzq\r\n\nlast"), (std::vector<std::string>{"hello", "zq", "", "last"}));
    EXPECT_EQ(seed_lines("one\n"), std::vector<std::string>{"one"});
    // The explicit length of 5 carries the NUL into the string; a plain literal would stop at "a".
    // The NUL cuts its own line short, so "b" is lost, but the next line still reads as "c".
    EXPECT_EQ(seed_lines(std::string("a\0b\nc", 5)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(seed_lines(std::string(300, 'x'))[0].size(), 255u);
    EXPECT_EQ(seed_lines(""), std::vector<std::string>{});
}

TEST(BookSeeds, LabelsShowWhatTheFontHasAndEscapeTheRest) {
    struct Case {
        // The labels are escaped twice: "\\xE9" in this source is the four characters \xE9 in the
        // label, whereas "\xC3\xA9" is the two bytes of the letter itself, shown as they are.
        std::string seed, label;
    } const cases[] = {
        {"hello", "\"hello\""},
        {"", "\"\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"h\xE9llo", "\"h\\xE9llo\""},         // Latin-1, no UTF-8
        {"a\\b", "\"a\\\\b\""},                 // the escape character itself
        {"a\x01\x7F", "\"a\\x01\\x7F\""},       // control characters
        {"\xC2\x85", "\"\\xC2\\x85\""},         // a C1 control, well-formed
        {"\xE2\x80\xAE" "ab", "\"\\xE2\\x80\\xAE" "ab\""},  // a direction override
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},  // a surrogate
        {"\xF3\xA0\x80\x81", "\"\\xF3\\xA0\\x80\\x81\""},  // a tag character, shown by no font
    };
    for (const Case& c : cases) EXPECT_EQ(seed_label(c.seed), c.label) << c.label;
}

TEST(BookSeeds, TheSystemsPaper) {
    TempDirectory dir;
    const std::string file = dir.path + "/papersize";
    // Mode "w" empties the file first, so each step below sees only the text it wrote itself.
    auto write = [&](const char* text) {
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    };
    std::string name;
    // Starts true so that the first call has to clear it; a call that left it alone would fail the
    // check.
    bool unknown = true;
    EXPECT_EQ(system_paper(nullptr, file.c_str(), &name, &unknown), Paper::a4);  // no file: A4
    EXPECT_FALSE(unknown);
    write("# the paper\n\n  letter  \n");
    EXPECT_EQ(system_paper(nullptr, file.c_str(), &name, &unknown), Paper::letter);
    EXPECT_EQ(name, "letter");
    // An empty first argument counts as none given, so the file still decides.
    EXPECT_EQ(system_paper("", file.c_str(), &name, &unknown), Paper::letter);
    EXPECT_EQ(system_paper("A4", file.c_str(), &name, &unknown), Paper::a4);  // PAPERSIZE first
    write("legal\n");
    // A name that is neither paper falls back to A4, but the flag and the name are still handed
    // back to the caller.
    EXPECT_EQ(system_paper(nullptr, file.c_str(), &name, &unknown), Paper::a4);
    EXPECT_TRUE(unknown);
    EXPECT_EQ(name, "legal");
}

TEST(BookSeeds, CountCandidatesUseAllEightBytesAndFollowTheName) {
    for (const std::string name : {"maze", "Class 3B", "", "\xC3\xA9t\xC3\xA9", "a"}) {
        SCOPED_TRACE(name);
        // Two states start equal and advance side by side, so each of the 200 steps must give the
        // same seed for the same name and state.
        std::uint64_t state = 0, again = 0;
        std::set<std::string> seen;
        for (int k = 0; k < 200; ++k) {
            const std::string seed = count_candidate(name, &state);
            EXPECT_EQ(seed, count_candidate(name, &again));
            EXPECT_EQ(seed.size(), 8u);
            // Compares at most the name's first four bytes. Names of up to four bytes and "Class
            // 3B" must open the seed; the accented name has five bytes, and a cut after four would
            // split its last letter, so there the seed must not begin with them.
            EXPECT_EQ(seed.compare(0, std::min<std::size_t>(name.size(), 4), name, 0, std::min<std::size_t>(name.size(), 4)) == 0,
                      name.size() <= 4 || name == "Class 3B");
            seen.insert(seed);
        }
        EXPECT_GT(seen.size(), 190u);
    }
    // Both names begin with "Clas", so the seeds can differ only if the rest of the name counts
    // too.
    std::uint64_t a = 0, b = 0;
    EXPECT_NE(count_candidate("Class 3B", &a), count_candidate("Class 3C", &b));
}
