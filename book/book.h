// wendril-book: many mazes in one PDF, one puzzle to a page, their answers at the back, drawn
// from the same maze, relief and picture code as wendril, and the same plan.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pages/pages.h"

// Runs wendril-book with the command line; the result is the exit status.
int run_book(int argc, char** argv);
// Memory ran out: nothing left behind, one line, status 1.
[[noreturn]] void end_book_out_of_memory();

// The paper named by NAME ("a4", "letter", in any case); false for another.
bool paper_of_name(const std::string& name, Paper* paper);
// The system's paper as Debian sets it: PAPERSIZE, else the first name in PAPERSIZE_FILE
// (/etc/papersize), else A4. Its name goes to NAME; UNKNOWN is set when the name is not one of
// the two (A4 is then taken).
Paper system_paper(const char* papersize, const char* papersize_file, std::string* name, bool* unknown);

// The seed lines of a file's bytes, each cut as wendril's seed line is (the "\r" before a line
// end dropped, at most 255 bytes, nothing after a zero byte).
std::vector<std::string> seed_lines(const std::string& bytes);
// A seed as a page or a message shows it: in quotes, the characters the book's font has as
// they are, "\" as "\\", and every other byte (a control character, a byte of no UTF-8
// character, a character the font lacks) as \xHH.
std::string seed_label(const std::string& seed);

// The candidates --count takes its seeds from, in order: NAME's first characters (at most four
// bytes) followed by digits up to eight bytes, the digits drawn by a generator started from NAME.
std::string count_candidate(const std::string& name, std::uint64_t* state);
