#include "platform/signals/signals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "platform/signals/owned_files.h"
#include "platform/signals/terminal_state.h"

namespace {
// The signals whose default action ends the process. The stop signals are job control's.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
// Crashes, in the program or in a library it runs: the files go before the process does.
constexpr int CRASH_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The first thread into the handler cleans up and ends the process; any other one waits for it.
std::atomic<int> ending_started{0};
static_assert(std::atomic<int>::is_always_lock_free);

// What a crash signal did before us (a sanitizer's report, say), put back before it happens again.
struct sigaction crash_before[NSIG];

// A crash may come from a stack that has no room left.
alignas(16) char crash_stack[64 * 1024];

// signal-safe
bool is_crash(int signal_number) {
    for (int s : CRASH_SIGNALS)
        if (s == signal_number) return true;
    return false;
}

// A fault the processor raises again when the handler returns.
// signal-safe
bool recurs_on_return(int signal_number, const siginfo_t* info) {
    bool fault = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL;
    return fault && info != nullptr && info->si_code > 0;
}

// signal-safe
void on_ending(int signal_number, siginfo_t* info, void*) {
    int expected = 0;
    if (!ending_started.compare_exchange_strong(expected, 1)) {
        for (;;) pause();  // every signal is blocked here: only the other thread's ending comes
    }
    // What was typed for the program (half a seed, a key) is not the shell's.
    if (!is_crash(signal_number)) terminal_state_drop_typed();
    signals_clean_up();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, is_crash(signal_number) ? &crash_before[signal_number] : &action, nullptr);
    if (recurs_on_return(signal_number, info)) return;
    // Blocked while the handler runs: it arrives the moment it is let through.
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    _exit(128 + signal_number);
}

// A library may end the process itself: Xlib exits when the desktop goes away. After a
// normal run there is nothing left to put back.
void clean_up_at_exit() { signals_clean_up(); }

void install_ending(int signal_number, struct sigaction* before) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // nohup, `trap '' INT`: the parent's wish holds.
    if (previous.sa_handler == SIG_IGN) return;
    if (before != nullptr) *before = previous;
    struct sigaction action {};
    action.sa_sigaction = on_ending;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Nothing interrupts the clean-up, and no stop signal can cut it short.
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Ctrl-Z and a background read or write: the terminal goes back as it was found, then the
// process stops as it would have without the handler. SIGCONT resumes it in here.
// signal-safe
void on_stop(int signal_number) {
    int saved_errno = errno;
    terminal_state_give_back_for_stop();
    struct sigaction stop {}, mine {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(signal_number, &stop, &mine);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // stops here until continued
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &mine, nullptr);
    errno = saved_errno;
}

// The terminal is taken again by the program's own flow, once it is in the foreground: a
// shell may hand it over before or after this signal.
// signal-safe
void on_continue(int) { terminal_state_note_continued(); }

volatile sig_atomic_t resized = 0;
struct sigaction resize_before {};

// signal-safe
void on_resize(int) { resized = 1; }

void install_job_control() {
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    for (int s : STOP_SIGNALS) sigaddset(&action.sa_mask, s);
    for (int s : STOP_SIGNALS) {
        struct sigaction before {};
        sigaction(s, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // the parent's choice stays
        sigaction(s, &action, nullptr);
    }
    // No SA_RESTART: a wait interrupted by the continue lets its caller redraw.
    struct sigaction resume {};
    resume.sa_handler = on_continue;
    sigemptyset(&resume.sa_mask);
    for (int s : STOP_SIGNALS) sigaddset(&resume.sa_mask, s);
    sigaction(SIGCONT, &resume, nullptr);
}
}  // namespace

// signal-safe
void signals_clean_up() {
    // Also from outside a handler (at exit, out of memory): nothing may stop it halfway.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    // The files first: the terminal may take a moment, or not read at all.
    owned_files_remove_all();
    terminal_state_give_back(true);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void signals_hold_endings(sigset_t* before) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : ENDING_SIGNALS) sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, before);
}

void signals_release_endings(const sigset_t* before) { sigprocmask(SIG_SETMASK, before, nullptr); }

void signals_install() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    std::atexit(clean_up_at_exit);
    stack_t alternate{};
    alternate.ss_sp = crash_stack;
    alternate.ss_size = sizeof crash_stack;
    sigaltstack(&alternate, nullptr);
    for (int s : ENDING_SIGNALS) install_ending(s, nullptr);
    for (int s : CRASH_SIGNALS) install_ending(s, &crash_before[s]);
    install_job_control();
}

void signals_watch_resize(bool on) {
    if (on) {
        struct sigaction action {};
        action.sa_handler = on_resize;
        sigemptyset(&action.sa_mask);
        resized = 0;
        sigaction(SIGWINCH, &action, &resize_before);
    } else {
        sigaction(SIGWINCH, &resize_before, nullptr);
    }
}

bool signals_take_resize() {
    if (resized == 0) return false;
    resized = 0;
    return true;
}
