#include "tests/support/support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/driver.h"
#include "platform/console/console.h"
#include "store/store.h"

ScriptedConsole::ScriptedConsole(const std::string& input) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    // The whole script is written up front; scripts are far smaller than a pipe's buffer.
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
    close(in[1]);
    input_read = in[0];
    output_read = out[0];
    output_write = out[1];
    fcntl(output_read, F_SETFL, O_NONBLOCK);
    console_use_descriptors(input_read, output_write);
}

ScriptedConsole::~ScriptedConsole() {
    console_use_descriptors(0, 1);
    close(input_read);
    close(output_write);
    close(output_read);
}

std::string ScriptedConsole::output() {
    std::string result;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(output_read, buffer, sizeof buffer);
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

WorkArrays::WorkArrays() {
    set_up_run_values();
    if (!allocate_run_work_arrays()) std::abort();
}

WorkArrays::~WorkArrays() { free_run_work_arrays(); }

TempDirectory::TempDirectory() {
    char name[] = "/tmp/wendril-test-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

TempDirectory::~TempDirectory() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    // A test may have made the directory read-only.
    chmod(path.c_str(), 0700);
    std::filesystem::remove_all(path, ignored);
}

std::string wendril_binary() {
    const char* b = std::getenv("WENDRIL_BINARY");
    return b != nullptr ? b : "./wendril";
}

std::string book_binary() {
    const std::string wendril = wendril_binary();
    const std::size_t slash = wendril.rfind('/');
    const std::string book = (slash == std::string::npos ? std::string(".") : wendril.substr(0, slash)) + "/wendril-book";
    // Absolute: tests run it from folders of their own.
    return std::filesystem::absolute(book).string();
}

std::string why_no_unprivileged_run() {
    struct stat root;
    if (geteuid() != 0 || stat("/", &root) != 0 || (root.st_mode & S_IXOTH) != 0) return "";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(root.st_mode & 07777));
    return std::string("\"/\" has mode ") + mode +
           ": no other user can search it, so no unprivileged program can run on this system";
}

std::string why_no_run_as_another_user() {
    if (geteuid() != 0) return "needs root: only root gives a file to another user and runs as one";
    return why_no_unprivileged_run();
}

namespace {

std::string reachable_copy_directory;

void remove_reachable_copy() {
    std::error_code ignored;
    std::filesystem::remove_all(reachable_copy_directory, ignored);
}

// The build tree may sit where other users cannot enter (a clone in /root): an unprivileged run
// gets its own copy of the program it runs in a directory everyone can reach.
std::string binary_for(const RunOptions& options) {
    const std::string program = options.program.empty() ? wendril_binary() : options.program;
    if (!options.unprivileged || geteuid() != 0) return program;
    if (reachable_copy_directory.empty()) {
        char name[] = "/tmp/wendril-binary-XXXXXX";
        if (mkdtemp(name) == nullptr || chmod(name, 0755) != 0) std::abort();
        reachable_copy_directory = name;
        std::atexit(remove_reachable_copy);
    }
    const std::string copy = reachable_copy_directory + "/" + std::filesystem::path(program).filename().string();
    if (!std::filesystem::exists(copy)) {
        std::filesystem::copy_file(program, copy);
        if (chmod(copy.c_str(), 0755) != 0) std::abort();
    }
    return copy;
}

}  // namespace

void exec_wendril_in_child(const RunOptions& options) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    for (const std::string& e : options.env) {
        std::size_t eq = e.find('=');
        std::string name = e.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : e.substr(eq + 1);
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // SIGQUIT and SIGXCPU would leave a core in the run's directory.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int s : options.ignored_signals) signal(s, SIG_IGN);
    if (options.output_closed) close(1);
    std::string binary = binary_for(options);
    if (options.unprivileged && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    std::vector<char*> argv;
    argv.push_back(binary.data());
    std::vector<std::string> args = options.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

namespace {

// A program may end before it has read all its input; that must not end the test process.
ssize_t write_input(int fd, const char* data, std::size_t size) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EPIPE) {
        timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

}  // namespace

ProgramResult run_program(const RunOptions& options) {
    // Made before the fork, so that every child runs the one copy and the test process removes it.
    binary_for(options);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        exec_wendril_in_child(options);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Feed the input and drain both outputs together so that neither side blocks.
    std::size_t written = 0;
    ProgramResult result;
    int in_fd = in[1];
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == in_fd) {
                ssize_t w = write_input(in_fd, options.input.data() + written, options.input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == options.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buffer[4096];
            ssize_t r = read(fds[k].fd, buffer, sizeof buffer);
            bool is_out = fds[k].fd == out[0];
            if (r <= 0) {
                (is_out ? out_open : err_open) = false;
                continue;
            }
            (is_out ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string sha256_of_file(const std::string& path) {
    std::string command = "sha256sum '" + path + "' 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "";
    char digest[65] = {0};
    std::size_t n = std::fread(digest, 1, 64, p);
    pclose(p);
    return std::string(digest, n);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> directory_entries(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
std::string preload_link_folder;
void remove_preload_link() {
    std::error_code ignored;
    std::filesystem::remove_all(preload_link_folder, ignored);
}
}  // namespace

std::string interpose_library() {
    static std::string library = [] {
        std::string binary = std::filesystem::absolute(wendril_binary()).string();
        std::string path = binary.substr(0, binary.rfind('/') + 1) + "libwendril_interpose.so";
        if (!file_exists(path)) return std::string();
        // LD_PRELOAD takes no path with a space or a colon in it (it splits its list there): a
        // build in such a folder is preloaded through a link from a plain one.
        if (path.find_first_of(" :") == std::string::npos) return path;
        char folder[] = "/tmp/wendril-preload-XXXXXX";
        if (mkdtemp(folder) == nullptr) return path;
        preload_link_folder = folder;
        std::atexit(remove_preload_link);
        std::string link = preload_link_folder + "/libwendril_interpose.so";
        std::error_code failed;
        std::filesystem::create_symlink(path, link, failed);
        return failed ? path : link;
    }();
    return library;
}

const std::vector<int>& ending_signals() {
    static const std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,
                                          SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
    return list;
}

std::string signal_name(int signal_number) {
    const char* name = sigabbrev_np(signal_number);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal_number);
}
