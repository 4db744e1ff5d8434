#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "platform/files.h"
#include "platform/terminal_state.h"

namespace {
void put_everything_back() {
    terminal_state_give_back(true);
    file_emergency_cleanup();
}

void on_signal(int signal_number) {
    put_everything_back();
    _exit(128 + signal_number);
}

// A library may end the process itself: Xlib exits when the desktop goes away. After a
// normal run there is nothing left to put back.
void on_exit() { put_everything_back(); }

constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Ctrl-Z and a background read or write: the terminal goes back as it was found, then the
// process stops as it would have without the handler. SIGCONT resumes it in here.
void on_stop(int signal_number) {
    int saved_errno = errno;
    terminal_state_give_back(false);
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

void on_continue(int) {
    int saved_errno = errno;
    terminal_state_take_again();
    errno = saved_errno;
}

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

void signals_install() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::atexit(on_exit);
    struct sigaction action {};
    action.sa_handler = on_signal;
    // One clean-up at a time: a second signal waits until the first has ended the process;
    // a stop cannot cut it short.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    for (int s : STOP_SIGNALS) sigaddset(&action.sa_mask, s);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    install_job_control();
}
