// How often the spinner is drawn, on a terminal and on the page alike: it turns far faster than
// anyone can see (the sort advances it every half microsecond), so the clock is asked only every
// few advances, and a turn is drawn only when the interval has passed since the last one.
#pragma once

constexpr int SPINNER_ADVANCES_PER_CLOCK = 16;
// No faster than a terminal can show it.
constexpr long SPINNER_TERMINAL_INTERVAL_NS = 5'000'000;
// Each turn of the page is a trip through its event loop that draws a frame (about 3 ms): once a
// frame, at 60 frames a second, is as often as anyone sees the spinner move.
constexpr double SPINNER_PAGE_INTERVAL_MS = 16.0;

struct SpinnerPace {
    int advances_unclocked = SPINNER_ADVANCES_PER_CLOCK - 1;  // the first advance asks
};

// One advance; true when the clock is to be asked now.
inline bool spinner_pace_asks_clock(SpinnerPace* pace) {
    if (++pace->advances_unclocked < SPINNER_ADVANCES_PER_CLOCK) return false;
    pace->advances_unclocked = 0;
    return true;
}
// A turn was drawn: the count starts again.
inline void spinner_pace_drawn(SpinnerPace* pace) { pace->advances_unclocked = 0; }
