#include "platform/terminal_query.h"

#include <ctime>

#include "platform/tty.h"

namespace {
// From the moment the questions are out; typing does not stretch it.
constexpr long ANSWER_TIMEOUT_MS = 300;
// A terminal that floods is read no further than this; the rest waits as keys.
constexpr std::size_t MOST_READ = 65536;

// Cursor position, kitty graphics, cell size in pixels, the sixel size limit, then DA1.
constexpr char QUESTIONS[] =
    "\x1b[6n"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[?2;1;0S"
    "\x1b[c";

bool asked = false;
bool sent = false;
TerminalAnswer answers;

long milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1'000'000L;
}

void ask() {
    if (!tty_takes_escapes() || !tty_hold_keys()) return;
    tty_write_control(QUESTIONS);
    sent = true;
    timespec sent_at;
    clock_gettime(CLOCK_MONOTONIC, &sent_at);
    std::string reply;
    std::size_t read = 0;
    while (!answers.complete && read < MOST_READ) {
        long left = ANSWER_TIMEOUT_MS - milliseconds_since(sent_at);
        if (left <= 0) break;
        TtyWait wait = tty_wait_input(static_cast<int>(left));
        if (wait == TtyWait::signal) continue;
        if (wait == TtyWait::timeout) break;
        int c = tty_read_byte();
        if (c == TTY_END) break;
        ++read;
        reply.push_back(static_cast<char>(c));
        // Whole keys and answers off the front as they complete; an unfinished one waits.
        reply.erase(0, terminal_take_answers(reply, true, &answers));
    }
    tty_release_keys();
    tty_keep_typed(answers.typed + reply);
    answers.typed.clear();
}
}  // namespace

const TerminalAnswer& terminal_answers() {
    if (!asked) {
        asked = true;
        ask();
    }
    return answers;
}

bool terminal_query_report_awaited() { return sent && !answers.complete; }

void terminal_query_late_answer(const std::string& bytes, std::size_t length) {
    // Only the end of it matters now: later reads know nothing more is due.
    TerminalAnswer late;
    read_answer(bytes, 0, length, &late);
    if (late.complete) answers.complete = true;
}

void terminal_query_forget() {
    asked = false;
    sent = false;
    answers = TerminalAnswer{};
}
