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

// The console's descriptors and a raw read of one byte (without echo on a terminal).
int console_input_descriptor();
int console_output_descriptor();
int console_read_byte_raw();
