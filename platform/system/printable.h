// A value from outside the program (a setting, a file name, a library's message) as a message
// quotes it back: on a terminal its control characters would act instead of showing.
#pragma once
#include <string>

// VALUE with its control characters (C0, DEL and C1) shown as \n, \r, \t, \xHH or \u00HH, a
// backslash as \\, and any byte that is not part of a valid UTF-8 character as \xHH; all other
// text, UTF-8 included, as it is.
std::string printable(const std::string& value);
