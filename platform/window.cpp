// Placeholder until the window display lands.
#include "platform/display.h"
bool window_desktop_reachable() { return false; }
bool window_open(std::string* reason) {
    *reason = "this build has no window display";
    return false;
}
void window_show(const std::uint8_t*) {}
int window_wait_key() { return -1; }
void window_close() {}
