// Keys from the terminal, one whole key at a time: from what was typed ahead, then from
// standard input; answers to the terminal's questions are read on the way and never count.
#pragma once
#include <string>

constexpr int KEYS_END = -1;   // end of input
constexpr int KEYS_NONE = -2;  // no key: the time ran out, or a signal or a stop came first
// The key's value as key_value gives it, or one byte from a pipe; its bytes in BYTES (when not
// null) when it came from a terminal. TIMEOUT_MS -1 waits for ever.
int keys_next(int timeout_ms, std::string* bytes = nullptr);
// Input is waiting: a key is (or begins) in what was typed ahead or at the terminal now.
bool keys_waiting();
