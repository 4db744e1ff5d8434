// Test support for the real displays: tmux panes, a virtual X desktop, windows and their pixels.
// Everything started here is bounded in time and ended by its process id.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/support.h"

bool tool_available(const char* name);  // an executable of that name on PATH
// The names among TOOLS that are not installed, for a test's skip message; empty when all are.
std::string missing_tools(const std::vector<const char*>& tools);

// Runs COMMAND with sh, killed after TIMEOUT_MS; its standard output. STATUS gets the exit
// status, -1 when it was killed.
std::string shell_output(const std::string& command, int* status = nullptr, int timeout_ms = 10000);
std::string shell_quote(const std::string& text);

// Polls CONDITION every few milliseconds for at most TIMEOUT_MS.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

// A tmux server of its own (its own socket) with one pane of COLUMNS x ROWS running COMMAND.
struct TmuxPane {
    std::string socket;
    bool started = false;
    TmuxPane(const std::string& command, int columns, int rows);
    ~TmuxPane();
    std::string tmux(const std::string& arguments);  // tmux -L socket ARGUMENTS, its output
    std::vector<std::string> lines();                // the visible screen, one string per row
    std::string screen();                            // the same, joined by "\n"
    std::string format(const std::string& name);     // display-message -p '#{NAME}'
    void type(const std::string& text);              // send-keys -l
    void key(const std::string& name);               // send-keys NAME (Enter, C-c, ...)
    pid_t pane_pid();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;
};

// The built program in a pane, run by a script that records the terminal's settings before
// and after and the exit status, then keeps the pane open. ENV: "NAME=value" or "-NAME".
struct PaneRun {
    std::string directory;
    TmuxPane* pane = nullptr;
    PaneRun(const std::string& directory, const std::vector<std::string>& args, const std::vector<std::string>& env,
            int columns = 100, int rows = 40);
    ~PaneRun();
    bool wait_for_prompt();
    bool ended(int timeout_ms);  // the status file is there
    int status();
    pid_t program_pid();         // -1 when it is not running
    bool settings_restored();    // stty -g after equals before
    std::string left_for_shell();  // bytes the run left unread in the terminal's input
    PaneRun(const PaneRun&) = delete;
    PaneRun& operator=(const PaneRun&) = delete;
};

// The program started in the background with piped standard input and its output in files.
struct BackgroundRun {
    pid_t pid = -1;
    int input = -1;
    int status = -1;
    int end_signal = 0;  // the signal that ended it; 0 when it exited
    std::string out_path, err_path;
    // Its output goes to OUTPUT_DIRECTORY (the run's own directory when empty).
    explicit BackgroundRun(const RunOptions& options, const std::string& output_directory = "");
    ~BackgroundRun();  // killed if still running
    bool wait(int timeout_ms);  // true when it ended; status is then set
    std::string out();
    std::string err();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;
};

// Any program started in the background (ARGV[0] looked up on PATH), with ENV added;
// ended when this goes.
struct BackgroundProcess {
    pid_t pid = -1;
    BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
};

// Xvfb on a free display number, WIDTH x HEIGHT x 24.
struct VirtualDesktop {
    pid_t pid = -1;
    std::string display;  // ":N", empty when it did not start
    VirtualDesktop(int width, int height);
    ~VirtualDesktop();
    std::string run(const std::string& command, int* status = nullptr);  // with DISPLAY set
    // The id of a shown window of that name (of process PID, when given), or empty.
    std::string find_window(const std::string& name, int timeout_ms, pid_t pid = -1);
    bool window_size(const std::string& id, int* width, int* height);
    void key(const std::string& id, const std::string& key);  // focus, then xdotool key
    bool close_window(const std::string& id);                 // as a window manager asks
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;
};

// Grey pixels, 0 to 255, row by row.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
GreyImage read_png(const std::string& path);
// Three bytes a pixel, red, green, blue; what is transparent reads as white.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* at(int x, int y) const { return &bytes[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
RgbImage read_png_rgb(const std::string& path);
GreyImage capture_window(VirtualDesktop& desktop, const std::string& id);
// Each pixel repeated SCALE times across and down.
GreyImage enlarged(const GreyImage& image, int scale);
GreyImage inverted(const GreyImage& image);
// Where PART stands pixel for pixel inside WHOLE; false when nowhere.
bool find_inside(const GreyImage& whole, const GreyImage& part, int* x, int* y);
// Why PART is not inside WHOLE, for a failure message: where WHOLE's lit pixels lie and how many
// pixels differ once the lit parts of both are laid on each other.
std::string how_part_differs(const GreyImage& whole, const GreyImage& part);
bool same_pixels(const GreyImage& a, const GreyImage& b);
