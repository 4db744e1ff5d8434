#include "platform/keys/keys.h"

#include <poll.h>

#include "platform/input/key_decoder.h"
#include "platform/signals/terminal_state.h"
#include "platform/tty/tty.h"
#include "platform/tty/tty_query.h"

namespace {
// The rest of a key comes at once; a pause this long means there is no more (a lone Escape).
// An answer that broke off waits for its rest while the terminal's answers are due.
constexpr int KEY_PAUSE_MS = 60;

int pause_for(const std::string& typed) {
    long window = typed.size() > 1 ? tty_query_window_left_ms() : 0;
    return window > KEY_PAUSE_MS ? static_cast<int>(window) : KEY_PAUSE_MS;
}

enum class Read { byte, ended, interrupted };
Read read_into_typed() {
    int c = tty_read_byte_or_signal();
    if (c == TTY_SIGNAL) return Read::interrupted;
    if (c == TTY_END) return Read::ended;
    tty_keep_typed_byte(static_cast<char>(c));
    return Read::byte;
}
}  // namespace

bool keys_waiting() { return !tty_typed().empty() || (tty_input_is_terminal() && tty_wait_input(0) == TtyWait::ready); }

int keys_next(int timeout_ms, std::string* bytes) {
    std::string unused;
    std::string* key = bytes != nullptr ? bytes : &unused;
    key->clear();
    bool held = tty_hold_keys();
    int result = KEYS_NONE;
    bool ended = false;
    for (;;) {
        const std::string& typed = tty_typed();
        if (!typed.empty()) {
            InputToken token = next_input_token(typed, 0, ended, tty_query_report_awaited());
            if (token.kind == InputKind::incomplete) {
                TtyWait wait = tty_wait_input(pause_for(typed));
                if (wait == TtyWait::signal) break;
                if (wait == TtyWait::timeout) ended = true;
                else if (Read r = read_into_typed(); r == Read::interrupted) break;
                else if (r == Read::ended) ended = true;
                continue;
            }
            if (token.kind == InputKind::answer) {
                tty_query_late_answer(typed, token.length);
                tty_drop_typed(token.length);
                continue;
            }
            result = key_value(typed, 0, token.length);
            key->assign(typed, 0, token.length);
            tty_drop_typed(token.length);
            break;
        }
        if (ended) {
            result = KEYS_END;
            break;
        }
        if (!tty_input_is_terminal()) {
            // A pipe gives one byte a key, as it always did.
            int c = tty_read_byte();
            result = c == TTY_END ? KEYS_END : c;
            break;
        }
        if (!tty_in_foreground()) {
            // In the background a read would stop the run at the shell's next key: it waits
            // to be brought back instead.
            constexpr int BACKGROUND_STEP_MS = 100;
            int step = timeout_ms >= 0 && timeout_ms < BACKGROUND_STEP_MS ? timeout_ms : BACKGROUND_STEP_MS;
            if (poll(nullptr, 0, step) < 0 || timeout_ms >= 0) break;
            continue;
        }
        if (terminal_state_given_back()) {
            // Back in the foreground after a stop: the terminal is the run's again, and whoever
            // shows something redraws it before the next key.
            terminal_state_take_again();
            break;
        }
        // Waiting for ever, the read itself waits: a signal ends it as it would end the poll.
        if (timeout_ms >= 0 && tty_wait_input(timeout_ms) != TtyWait::ready) break;
        Read r = read_into_typed();
        if (r == Read::interrupted) break;
        if (r == Read::ended) ended = true;
    }
    if (held) tty_release_keys();
    return result;
}
