// The built program on a pseudo-terminal that the test itself plays: it sees every byte the
// program writes and answers its questions late, garbled, flooded or not at all.
#pragma once
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "tests/support/support.h"

// The program leads a session of its own, or a stand-in shell leads it (job control).
enum class PtyMode { session_leader, under_shell };

struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    int status = -1;           // exit status, or 128 + signal, once ended
    int end_signal = 0;        // the signal that ended it; 0 when it exited
    std::string output;        // everything read from the program so far
    std::string error_path;    // its standard error
    termios before{};          // the terminal's settings before the program started
    // ENV as for run_program; the window is COLUMNS x ROWS cells of X_PIXELS x Y_PIXELS in all.
    PtyRun(const std::string& directory, const std::vector<std::string>& env, int columns = 80, int rows = 24,
           int x_pixels = 0, int y_pixels = 0);
    // With ARGS; under_shell: a stand-in shell leads the session and runs the program in a process
    // group of its own, in the foreground, and hands the terminal around when the test says so.
    PtyRun(const std::string& directory, const std::vector<std::string>& env, const std::vector<std::string>& args,
           PtyMode mode, int columns = 80, int rows = 24, int x_pixels = 0, int y_pixels = 0);
    ~PtyRun();  // killed if still running
    // Under the shell: the terminal's foreground taken into the shell's own group, or given back
    // to the program's; true once the terminal says so.
    bool take_foreground();
    bool give_foreground();
    bool stopped(int timeout_ms);  // the program is stopped (job control), within TIMEOUT_MS
    termios settings();            // the terminal's settings now
    // Reads the program's output for up to TIMEOUT_MS; true when TEXT appears after byte FROM.
    bool wait_for(const std::string& text, int timeout_ms, std::size_t from = 0);
    void send(const std::string& bytes);
    bool ended(int timeout_ms);  // reads on while waiting; status is set when true
    bool settings_restored();    // the terminal's settings are those from before
    int unread_input();          // bytes the program left in the terminal's input
    std::string error();
    void pump(int timeout_ms);   // reads what the program wrote within TIMEOUT_MS
    void pump_until_quiet(int quiet_ms);  // reads until the program writes nothing for QUIET_MS
    void start_under_shell(const RunOptions& options, int slave);
    pid_t shell = -1;
    int command = -1;  // to the shell: 'b' takes the terminal, 'f' gives it to the program
    int report = -1;   // from the shell: the program's pid, then its wait status
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;
};

// Fills what room is left in the output of the pseudo-terminal whose master is MASTER, from a
// second descriptor of its own, until not one byte more fits: a terminal that has stopped
// reading, its buffer full. False when the terminal could not be opened.
bool fill_pty_output(int master);

// How often TEXT occurs in WHOLE.
int occurrences(const std::string& whole, const std::string& text);
