#include "platform/graphics/saved_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include "platform/displays/screen_file.h"
#include "platform/system/memory.h"
#include "platform/system/printable.h"

namespace {
struct FileFailure {
    std::string name, reason;
};

// What the settings name (the name as set: "%d" and "%%" not yet replaced; empty: none), the
// last failure of each (its numbered name and why), and the plan handed over for the waits.
struct SavedFiles {
    std::string screen_file, plan_file;
    FileFailure screen_failure, plan_failure;
    std::string plan_bytes;
};
SavedFiles saved;

bool ends_with(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// PATTERN with "%d" the number N and "%%" a percent sign; false at any other "%" form, which
// goes to *bad.
bool numbered_name(const std::string& pattern, int n, std::string* name, std::string* bad) {
    name->clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *name += pattern[i];
            continue;
        }
        const char form = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (form == 'd') *name += std::to_string(n);
        else if (form == '%') *name += '%';
        else {
            *bad = form == '\0' ? "%" : pattern.substr(i, 2);
            return false;
        }
        ++i;
    }
    return true;
}

std::string folder_of(const std::string& name) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Why the folder of NAME cannot take the new file that replaces NAME; empty when it can.
std::string folder_fault(const std::string& name) {
    const std::string folder = folder_of(name);
    const std::string said = folder == "." ? "the current folder" : "its folder \"" + printable(folder) + "\"";
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) return said + " does not exist";
        if (errno == ENOTDIR) return said + " is not a folder";
        return said + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) return said + " is not a folder";
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return said + " cannot take a new file (" + std::string(std::strerror(errno)) +
               "); the file is replaced by a new one, never rewritten in place";
    return "";
}

// A file setting: unset or empty leaves *FILE empty; a bad name is reported, false.
bool read_file_setting(const char* variable, const char* what, const char* endings_text,
                       const char* const* endings, std::string* file) {
    file->clear();
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return true;
    std::string s = value;
    const char* ending = nullptr;
    for (const char* const* e = endings; *e != nullptr; ++e)
        if (ends_with(s, *e)) ending = *e;
    if (ending == nullptr) {
        std::fprintf(stderr, "wendril: %s is \"%s\"; it must name a file ending in %s\n", variable,
                     printable(s).c_str(), endings_text);
        return false;
    }
    if (s.size() == std::strlen(ending) || s[s.size() - std::strlen(ending) - 1] == '/') {
        std::fprintf(stderr, "wendril: %s is \"%s\"; it must name a file before its ending, as in maze%s\n",
                     variable, printable(s).c_str(), ending);
        return false;
    }
    std::string name, bad;
    if (!numbered_name(s, 1, &name, &bad)) {
        std::fprintf(stderr,
                     "wendril: %s is \"%s\"; \"%s\" is no form it takes: %%d stands for the number of the "
                     "wait (1 the picture, 2 the solution), %%%% for a percent sign\n",
                     variable, printable(s).c_str(), printable(bad).c_str());
        return false;
    }
    // Found now rather than after the seed is typed and the maze is computed. A full disk, or
    // a folder taken away meanwhile, can still only be found at the write.
    for (int wait = 1; wait <= 2; ++wait) {
        numbered_name(s, wait, &name, &bad);
        std::string fault = folder_fault(name);
        if (fault.empty()) continue;
        std::fprintf(stderr, "wendril: cannot write the %s file \"%s\": %s\n", what, printable(name).c_str(),
                     fault.c_str());
        return false;
    }
    *file = s;
    return true;
}

void report_failure(const char* what, const FileFailure& failure) {
    if (failure.reason.empty()) return;
    std::fprintf(stderr, "wendril: cannot write the %s file \"%s\": %s\n", what,
                 printable(failure.name).c_str(), printable(failure.reason).c_str());
}

}  // namespace

bool saved_files_configure() {
    // What the settings before left: nothing of it is this run's.
    saved = SavedFiles{};
    static const char* const screen_endings[] = {".pbm", ".png", nullptr};
    static const char* const plan_endings[] = {".svg", nullptr};
    return read_file_setting("WENDRIL_SCREEN", "screen", ".pbm or .png", screen_endings, &saved.screen_file) &&
           read_file_setting("WENDRIL_PLAN", "plan", ".svg", plan_endings, &saved.plan_file);
}

bool saved_files_screen_wanted() { return !saved.screen_file.empty(); }
bool saved_files_plan_wanted() { return !saved.plan_file.empty(); }

void saved_files_set_plan(const char* bytes, std::size_t count) {
    saved.plan_bytes.assign(bytes, count);
}

void saved_files_save(int wait, const std::uint8_t* framebuffer) {
    std::string name, bad;
    if (!saved.screen_file.empty()) {
        std::string reason;
        numbered_name(saved.screen_file, wait, &name, &bad);
        ScreenFileResult result = screen_file_write(name, framebuffer, &reason);
        if (result == ScreenFileResult::out_of_memory) memory_exhausted();
        if (result != ScreenFileResult::written)
            saved.screen_failure = FileFailure{name, reason.empty() ? "out of memory" : reason};
    }
    if (!saved.plan_file.empty() && !saved.plan_bytes.empty()) {
        std::string reason;
        numbered_name(saved.plan_file, wait, &name, &bad);
        if (!screen_file_replace(name, saved.plan_bytes.data(), saved.plan_bytes.size(), &reason))
            saved.plan_failure = FileFailure{name, reason};
    }
}

bool saved_files_failed() { return !saved.screen_failure.reason.empty() || !saved.plan_failure.reason.empty(); }

void saved_files_report_failures() {
    report_failure("screen", saved.screen_failure);
    report_failure("plan", saved.plan_failure);
}
