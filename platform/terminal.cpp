// Placeholder until the terminal display lands.
#include "platform/display.h"
bool terminal_open(std::string* reason) {
    *reason = "this build has no terminal display";
    return false;
}
void terminal_show(const std::uint8_t*) {}
int terminal_wait_key() { return -1; }
void terminal_close() {}
