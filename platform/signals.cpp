#include "platform/signals.h"

#include <csignal>
#include <unistd.h>

#include "platform/files.h"

namespace {
void on_signal(int signal_number) {
    file_emergency_cleanup();
    _exit(128 + signal_number);
}
}  // namespace

void signals_install() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
