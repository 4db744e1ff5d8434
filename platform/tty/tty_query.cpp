#include "platform/tty/tty_query.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/tty/tty.h"

namespace {
// From the moment the questions are out; typing does not stretch it.
constexpr long ANSWER_TIMEOUT_MS = 300;
// A terminal that floods is read no further than this; the rest waits as keys.
constexpr std::size_t MOST_READ = 65536;

// Cursor position, kitty graphics, cell size in pixels, the sixel size limit, then DA1. Only
// what the terminal can parse: a multiplexer takes the kitty question (an APC string) for a
// pane title and shows blocks only anyway; kitty logs the sixel question as a parse error.
constexpr char CURSOR_QUESTION[] = "\x1b[6n";
constexpr char KITTY_QUESTION[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char CELL_QUESTION[] = "\x1b[16t";
constexpr char SIXEL_QUESTION[] = "\x1b[?2;1;0S";
constexpr char ATTRIBUTES_QUESTION[] = "\x1b[c";

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool term_starts_with(const char* prefix) {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strncmp(term, prefix, std::strlen(prefix)) == 0;
}

// A terminal that said what it is: kitty sets both in every window it opens.
bool in_kitty() { return set("KITTY_WINDOW_ID") || term_starts_with("xterm-kitty"); }

std::string questions() {
    const bool multiplexer = tty_in_multiplexer();
    std::string q = CURSOR_QUESTION;
    if (!multiplexer) q += KITTY_QUESTION;
    q += CELL_QUESTION;
    if (!multiplexer && !in_kitty()) q += SIXEL_QUESTION;
    return q + ATTRIBUTES_QUESTION;
}

// Asked once a run: whether it was, whether the questions went out, what came back.
struct Query {
    bool asked = false;
    bool sent = false;
    timespec sent_at{0, 0};
    TerminalAnswer answers;
};
Query query;

long milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1'000'000L;
}

void ask() {
    if (!tty_takes_escapes() || !tty_hold_keys()) return;
    tty_write_control(questions().c_str());
    query.sent = true;
    clock_gettime(CLOCK_MONOTONIC, &query.sent_at);
    const timespec& sent_at = query.sent_at;
    std::string reply;
    std::size_t read = 0;
    while (!query.answers.complete && read < MOST_READ) {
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
        reply.erase(0, tty_take_answers(reply, true, &query.answers));
    }
    tty_release_keys();
    tty_keep_typed(query.answers.typed + reply);
    query.answers.typed.clear();
}
}  // namespace

bool tty_in_multiplexer() {
    return set("TMUX") || set("STY") || term_starts_with("screen") || term_starts_with("tmux");
}

const TerminalAnswer& tty_answers() {
    if (!query.asked) {
        query.asked = true;
        ask();
    }
    return query.answers;
}

long tty_query_window_left_ms() {
    if (!query.sent || query.answers.complete) return 0;
    long left = TTY_ANSWER_WINDOW_MS - milliseconds_since(query.sent_at);
    return left > 0 ? left : 0;
}

bool tty_query_report_awaited() { return tty_query_window_left_ms() > 0; }

void tty_query_late_answer(const std::string& bytes, std::size_t length) {
    // Only the end of it matters now: later reads know nothing more is due.
    TerminalAnswer late;
    read_answer(bytes, 0, length, &late);
    if (late.complete) query.answers.complete = true;
}

void tty_query_forget() {
    query = Query{};
}
