// Shared test support: scripted console, work arrays, running the built program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Standard input bytes in, standard output collected; restores the real console when destroyed.
struct ScriptedConsole {
    int input_read = -1;
    int output_write = -1;
    int output_read = -1;
    explicit ScriptedConsole(const std::string& input);
    ~ScriptedConsole();
    std::string output();  // everything written so far
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;
};

// Work arrays of the run's shapes, obtained through allocate_work_arrays and freed on exit.
struct WorkArrays {
    WorkArrays();
    ~WorkArrays();
    WorkArrays(const WorkArrays&) = delete;
    WorkArrays& operator=(const WorkArrays&) = delete;
};

// A fresh directory, removed with its contents afterwards; the test runs inside it.
struct TempDirectory {
    std::string path;
    std::string previous;
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
};

struct ProgramResult {
    int status = -1;       // exit status, or 128 + signal
    int end_signal = 0;    // the signal that ended it; 0 when it exited
    std::string out, err;
};

// Runs the built wendril in DIRECTORY with ARGS, INPUT on standard input and the extra
// environment entries ("NAME=value"; "NAME=" removes NAME). Resource limits may be set in the child.
struct RunOptions {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> env;
    std::string directory;
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, -1 to leave it
    bool unprivileged = false;  // when run as root, drop to user nobody so permissions apply
    std::vector<int> ignored_signals = {};  // ignored when it starts, as nohup or trap '' would leave them
    bool output_closed = false;  // standard output closed when it starts
    std::string program = "";    // another built program to run (book_binary()); empty: wendril
};
ProgramResult run_program(const RunOptions& options);
// In a forked child with its descriptors in place: the directory, settings and limits of
// OPTIONS, then the built program. Never returns.
[[noreturn]] void exec_wendril_in_child(const RunOptions& options);

std::string wendril_binary();
// wendril-book, built beside wendril.
std::string book_binary();
// Empty when a run with `unprivileged` can be made here, else why not: as root, the run drops to
// nobody, and a root directory that other users cannot search lets no program of theirs start.
std::string why_no_unprivileged_run();
// Empty when the test runs as root and can make another user's run, else why not: a test that gives
// a file to root and has nobody replace it needs both.
std::string why_no_run_as_another_user();
std::string sha256_of_file(const std::string& path);
bool file_exists(const std::string& path);
std::string read_file(const std::string& path);
// The names in DIRECTORY, sorted, without "." and "..".
std::vector<std::string> directory_entries(const std::string& directory);

// The signals whose default action ends a process, each of which a run must survive cleanly.
const std::vector<int>& ending_signals();
std::string signal_name(int signal_number);

// The library that stops a run at a chosen moment or makes its memory run out
// (tests/interpose); empty in builds without it.
std::string interpose_library();
