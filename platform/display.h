// Inside the platform layer: what graphics and console ask of the display that is open.
#pragma once
#include <cstdint>
#include <string>

enum class DisplayKind { automatic, window, terminal, none };

struct DisplaySettings {
    DisplayKind kind = DisplayKind::automatic;
    std::string screen_file;  // empty: none
};

DisplaySettings& display_settings();

// The display actually opened by graphics_set_mode, none when off-screen.
DisplayKind display_open_kind();

// Window display (SDL2, loaded at run time). open returns false with a reason on failure.
bool window_open(std::string* reason);
void window_show(const std::uint8_t* framebuffer);
int window_wait_key();  // 0 when the window is closed
void window_close();
bool window_desktop_reachable();

// Terminal display (libchafa, alternate screen).
bool terminal_open(std::string* reason);
void terminal_show(const std::uint8_t* framebuffer);
int terminal_wait_key();
void terminal_close();

// Screen file: .pbm exact, .png 640 x 480. Returns false with a reason on failure.
bool screen_file_write(const std::string& path, const std::uint8_t* framebuffer, std::string* reason);

// Shows the framebuffer on the open display and saves the screen file when the graphics
// mode is set, then reads one key: from the window when it is open, else from the console.
// -1 at end of input or when the window is closed.
int display_wait_key();

// The console's descriptors and a raw read of one byte (without echo on a terminal); bytes
// kept as typed ahead come first.
int console_input_descriptor();
int console_output_descriptor();
int console_read_byte_raw();
// Keys raw and without echo while anyone holds them; the terminal's settings are put back
// when the last hold is released. False (and nothing to release) when input is no terminal.
bool console_hold_keys();
void console_release_keys();
// Bytes that came in while waiting for a terminal's answer and were not part of it.
void console_keep_typed(const std::string& bytes);
bool console_has_typed();
// 1 when standard input has a byte, 0 after TIMEOUT_MS (-1: never), -1 on a signal.
int console_wait_input(int timeout_ms);
int console_read_input_byte();  // straight from standard input, -1 at its end
bool cursor_is_hidden();

// What a terminal answered to the capability query, and what else came in meanwhile.
struct TerminalAnswer {
    bool complete = false;  // the primary device attributes (DA1) arrived
    bool sixel = false;     // attribute 4 in DA1
    bool kitty = false;     // the kitty graphics query was answered before DA1
    int cell_width = 0;     // pixels, from CSI 6 ; height ; width t; 0 when not told
    int cell_height = 0;
    std::string typed;      // keys typed while the answer came
};
TerminalAnswer terminal_parse_answer(const std::string& bytes);
