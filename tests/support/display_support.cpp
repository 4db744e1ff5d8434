/*
 * Gives the display tests their surroundings: the program in a tmux pane or as a background child,
 * a virtual X server, and helpers to capture and compare images. Nearly all outside tools run
 * through shell_output, which bounds their time, while longer-lived processes are forked here and
 * ended by the destructor of the object that started them. A PaneRun talks to its pane through
 * files that a generated script leaves in the run's directory, so its results may be read only
 * once ended() has returned true. Failures mostly come back as empty text, an empty image or
 * false, for the test to judge.
 */
#include "tests/support/display_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <png.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define HAVE_XLIB 1
#endif

namespace {
long now_ms() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Ends a child started here: politely, then for sure, and reaps it.
void end_child(pid_t pid, int* status) {
    // For kill and waitpid, 0 and negative numbers stand for process groups or for any child, so a
    // fork that failed must stop here.
    if (pid <= 0) return;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) {
        if (status) *status = s;
        return;
    }
    kill(pid, SIGTERM);
    // 200 rounds of 10 ms give the child about two seconds to leave on SIGTERM. SIGKILL cannot be
    // caught, so the blocking waitpid after it is sure to be answered.
    for (int k = 0; k < 200; ++k) {
        if (waitpid(pid, &s, WNOHANG) == pid) {
            if (status) *status = s;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &s, 0);
    if (status) *status = s;
}

// In a child before exec: it goes too when the test process is killed before its clean-up.
void die_with_parent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Together with the process number this keeps apart several panes opened by one test process.
int unique_number() {
    static int counter = 0;
    return ++counter;
}

// A file that cannot be opened reads as empty text, the same as an empty file; callers that care
// have to tell the two apart themselves.
std::string text_of(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace

bool tool_available(const char* name) {
    // The name goes into the command unquoted, so it has to be a plain word. A check that runs out
    // of time gives status -1 and counts as not available.
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    int status = 0;
    shell_output(command, &status, 5000);
    return status == 0;
}

std::string missing_tools(const std::vector<const char*>& tools) {
    std::string missing;
    for (const char* t : tools) {
        // The separator goes in front of every name but the first, as in "tmux, xdotool"; an empty
        // result means that every tool was found.
        if (!tool_available(t)) missing += (missing.empty() ? "" : ", ") + std::string(t);
    }
    return missing;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Inside single quotes the shell takes everything literally except the quote itself, so
        // that one closes the text, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// Returns what the command wrote to its standard output. The status is the exit code, 128 plus the
// signal number for a command ended by a signal (137 for SIGKILL), or -1 when time ran out; the
// output read up to then is still returned.
std::string shell_output(const std::string& command, int* status, int timeout_ms) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // the command and its children go together when time is up
        die_with_parent();
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        int null = open("/dev/null", O_RDWR);
        // Standard input comes from /dev/null, so a command cannot take keys from the terminal the
        // tests run in.
        dup2(null, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be written a second time.
        _exit(127);
    }
    // The parent has to give up its own write end, or the read below would never see the end of
    // the output.
    close(out[1]);
    std::string result;
    long deadline = now_ms() + timeout_ms;
    bool timed_out = false;
    for (;;) {
        // Worked out anew on each round, so neither a steady trickle of output nor an interrupted
        // poll can stretch the limit.
        long left = deadline - now_ms();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        char buffer[65536];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // The negative number addresses the whole group the child made with setpgid, so whatever the
    // shell started goes too. It has to come before waitpid, which would otherwise wait for a
    // command that is still running.
    if (timed_out) kill(-pid, SIGKILL);
    int s = 0;
    waitpid(pid, &s, 0);
    if (status) *status = timed_out ? -1 : (WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s));
    return result;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        // Tested before the clock is looked at, so the condition gets at least one try even with a
        // timeout of 0.
        if (condition()) return true;
        if (now_ms() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// --- tmux -------------------------------------------------------------------------------

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
    // A socket name of its own gives each pane a separate tmux server, so tests running side by
    // side cannot meet, and the destructor can end the server without touching another.
    socket = "wendril-test-" + std::to_string(getpid()) + "-" + std::to_string(unique_number());
    int status = 0;
    tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quote(command));
    // new-session reports nothing back through tmux(), so a second question to the server decides
    // whether the pane came up.
    shell_output("env -u TMUX tmux -L " + socket + " has-session 2>/dev/null", &status);
    started = status == 0;
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& arguments) {
    // A test run from inside tmux must not talk to that tmux.
    return shell_output("env -u TMUX tmux -L " + socket + " " + arguments + " 2>/dev/null");
}

std::vector<std::string> TmuxPane::lines() {
    std::vector<std::string> result;
    std::stringstream s(tmux("capture-pane -p"));
    std::string line;
    while (std::getline(s, line)) result.push_back(line);
    return result;
}

std::string TmuxPane::screen() { return tmux("capture-pane -p"); }

std::string TmuxPane::format(const std::string& name) {
    // The name is wrapped as tmux expects it, pane_pid as #{pane_pid}, and quoted so the shell
    // does not take the # or the braces for its own. The line end tmux prints is then cut off.
    std::string value = tmux("display-message -p " + shell_quote("#{" + name + "}"));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

// With -l the text is typed letter by letter, so "Enter" gives five characters; key() leaves -l
// out and the same word presses the key.
void TmuxPane::type(const std::string& text) { tmux("send-keys -l " + shell_quote(text)); }

void TmuxPane::key(const std::string& name) { tmux("send-keys " + name); }

pid_t TmuxPane::pane_pid() { return static_cast<pid_t>(std::atoi(format("pane_pid").c_str())); }

PaneRun::PaneRun(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 int columns, int rows)
    : directory(dir) {
    // The display variables of the surrounding session are removed first, so a run sees only what
    // the test passes in env.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u WENDRIL_DISPLAY -u WENDRIL_SCREEN";
    // An entry such as "-TERM" unsets TERM, and "TERM=dumb" sets it. The ones to unset have to
    // come first, since env takes no more options after its first NAME=value.
    for (const std::string& e : env) command += e[0] == '-' ? " -u " + shell_quote(e.substr(1)) : " " + shell_quote(e);
    command += " " + shell_quote(wendril_binary());
    for (const std::string& a : args) command += " " + shell_quote(a);
    // Ctrl-C and Ctrl-\ reach the whole pane; the script carries on to record what the run left behind.
    std::string script = "cd " + shell_quote(directory) + " || exit 1\n" + "trap : INT QUIT\n" + "stty -g > stty.before\n" +
                         // The status file comes last and whole: once it is there, everything is.
                         command + "\n" + "code=$?\n" + "stty -g > stty.after\n" +
                         // What the run left in the terminal's input, where the shell would read it.
                         "stty -icanon -echo min 0 time 3; dd bs=4096 count=1 of=left 2>/dev/null; stty \"$(cat stty.after)\"\n" +
                         "echo $code > status.part && mv status.part status\n" +
                         // The pane stays for the test to read, and no longer than the test lives.
                         "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done\n";
    std::string path = directory + "/run.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the pane starts it.
    std::ofstream(path) << script;
    // exec: the pane's process is then the script's shell whatever the login shell; dash, the
    // login shell of a new user, would stay in between and hide the program from program_pid.
    pane = new TmuxPane("exec sh " + path, columns, rows);
}

PaneRun::~PaneRun() {
    // The program is looked up through the pane, so it has to be found and killed before the pane
    // is deleted.
    pid_t pid = program_pid();
    if (pid > 0) kill(pid, SIGKILL);
    delete pane;
}

bool PaneRun::wait_for_prompt() {
    return wait_until([&] { return pane->screen().find("Random number seed?") != std::string::npos; }, 10000);
}

bool PaneRun::ended(int timeout_ms) {
    std::string path = directory + "/status";
    return wait_until([&] { return file_exists(path); }, timeout_ms);
}

// Meaningful only after ended() has returned true: without the file the text is empty and the
// answer is 0, just like a successful run.
int PaneRun::status() { return std::atoi(text_of(directory + "/status").c_str()); }

std::string PaneRun::left_for_shell() { return text_of(directory + "/left"); }

pid_t PaneRun::program_pid() {
    pid_t shell = pane->pane_pid();
    if (shell <= 0) return -1;
    // The kernel lists the shell's children as numbers separated by spaces, and atoi takes the
    // first. The script also runs stty, dd and sleep, so the child's name is checked before its
    // number is handed out.
    std::string children = text_of("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t child = static_cast<pid_t>(std::atoi(children.c_str()));
    if (child <= 0) return -1;
    std::string name = text_of("/proc/" + std::to_string(child) + "/comm");
    return name.rfind("wendril", 0) == 0 ? child : -1;
}

bool PaneRun::settings_restored() {
    std::string before = text_of(directory + "/stty.before");
    // Without the first test, two missing files would compare as equal and pass for restored
    // settings.
    return !before.empty() && before == text_of(directory + "/stty.after");
}

// --- background runs --------------------------------------------------------------------

BackgroundRun::BackgroundRun(const RunOptions& options, const std::string& output_directory) {
    std::string dir = !output_directory.empty() ? output_directory : options.directory.empty() ? "." : options.directory;
    out_path = dir + "/program.out";
    err_path = dir + "/program.err";
    int in[2];
    if (pipe(in) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
        die_with_parent();
        dup2(in[0], 0);
        close(in[0]);
        // The child must not keep a write end of its own input pipe, or it would never see the end
        // of input when the test closes its side.
        close(in[1]);
        // Opened before exec_wendril_in_child is called, so a relative path still means the same
        // place as in the parent, where out() and err() read it.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        exec_wendril_in_child(options);
    }
    close(in[0]);
    // The write end stays open after the prepared input is sent, so the program goes on waiting
    // for more instead of meeting the end of its input.
    input = in[1];
    if (!options.input.empty() && write(input, options.input.data(), options.input.size()) < 0) std::abort();
}

BackgroundRun::~BackgroundRun() {
    if (input >= 0) close(input);
    // A status of 0 or more means wait() has already reaped the child; its number may by then
    // belong to another process and must not be signalled.
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool BackgroundRun::wait(int timeout_ms) {
    if (status >= 0) return true;
    int s = 0;
    bool done = wait_until([&] { return waitpid(pid, &s, WNOHANG) == pid; }, timeout_ms);
    if (done) {
        // Exit code 3 stays 3, and an end by SIGTERM, number 15, gives 143. end_signal tells such
        // an end from a program that itself exits with 143.
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        end_signal = WIFSIGNALED(s) ? WTERMSIG(s) : 0;
    }
    return done;
}

std::string BackgroundRun::out() { return text_of(out_path); }
std::string BackgroundRun::err() { return text_of(err_path); }

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid = fork();
    if (pid == 0) {
        die_with_parent();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // putenv keeps the pointer it is given, so each string needs a copy that stays put until
        // exec replaces the memory.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        // execvp wants writable strings and a null pointer after the last one, hence the copy of
        // the words. The first word names the program, so argv must not be empty.
        std::vector<std::string> words = argv;
        std::vector<char*> pointers;
        for (std::string& w : words) pointers.push_back(w.data());
        pointers.push_back(nullptr);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
}

BackgroundProcess::~BackgroundProcess() { end_child(pid, nullptr); }

// --- Xvfb -------------------------------------------------------------------------------

VirtualDesktop::VirtualDesktop(int width, int height) {
    int number[2];
    if (pipe(number) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
        die_with_parent();
        close(number[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // The server picks a free display number itself and writes it to this descriptor, which
        // stays open across exec.
        std::string fd = std::to_string(number[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a server that fails to start shows as the end of the pipe at
    // once instead of costing the full ten seconds.
    close(number[1]);
    std::string text;
    long deadline = now_ms() + 10000;
    // The number may arrive in pieces and counts only once its line end is there: "99" and a
    // newline become ":99".
    while (text.find('\n') == std::string::npos && now_ms() < deadline) {
        pollfd p{number[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        ssize_t n = read(number[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(number[0]);
    if (text.find('\n') != std::string::npos) display = ":" + text.substr(0, text.find('\n'));
}

VirtualDesktop::~VirtualDesktop() { end_child(pid, nullptr); }

std::string VirtualDesktop::run(const std::string& command, int* status) {
    // The assignment holds for the first simple command only; in a pipeline the later commands
    // would not get this DISPLAY.
    return shell_output("DISPLAY=" + display + " " + command, status);
}

std::string VirtualDesktop::find_window(const std::string& name, int timeout_ms, pid_t pid) {
    std::string id;
    std::string owner = pid > 0 ? " --pid " + std::to_string(pid) : "";
    wait_until(
        [&] {
            // The name is used as a regular expression tied to both ends, so it must match the
            // whole title, and characters such as a dot keep their special meaning. The search is
            // repeated until a window shows up; of several, the first is taken.
            id = run("xdotool search --onlyvisible" + owner + " --name " + shell_quote("^" + name + "$") + " 2>/dev/null");
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        },
        timeout_ms);
    return id;
}

bool VirtualDesktop::window_size(const std::string& id, int* width, int* height) {
    std::string text = run("xdotool getwindowgeometry --shell " + id);
    std::size_t w = text.find("WIDTH=");
    std::size_t h = text.find("HEIGHT=");
    // Leaves width and height untouched when the answer lacks either value, so they may be used
    // only after true. The 6 and 7 below skip "WIDTH=" and "HEIGHT=".
    if (w == std::string::npos || h == std::string::npos) return false;
    *width = std::atoi(text.c_str() + w + 6);
    *height = std::atoi(text.c_str() + h + 7);
    return true;
}

void VirtualDesktop::key(const std::string& id, const std::string& key) {
    // The key goes to the window that has the focus, so --sync waits for the focus to arrive
    // before it is pressed.
    run("xdotool windowfocus --sync " + id + " key " + shell_quote(key));
}

bool VirtualDesktop::close_window([[maybe_unused]] const std::string& id) {
#ifndef HAVE_XLIB
    return false;
#else
    // What a window manager sends when the close button is pressed: WM_DELETE_WINDOW.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return false;
    // The functions are looked up at run time and the header lends only their types, so the tests
    // need not be linked with libX11. If one is not found, nothing is sent and the answer is
    // false.
    auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<decltype(&XSendEvent)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (open_display && intern_atom && send_event && flush && close_display) {
        Display* d = open_display(display.c_str());
        if (d != nullptr) {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 10));
            event.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
            // Format 32 means the data is read as longs. True in the end says only that the
            // message was sent, not that the window has closed.
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(intern_atom(d, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            sent = send_event(d, event.xclient.window, False, NoEventMask, &event) != 0;
            flush(d);
            close_display(d);
        }
    }
    dlclose(x11);
    return sent;
#endif
}

// --- images -----------------------------------------------------------------------------

namespace {
// The file's pixels in FORMAT, what is transparent over white; empty when it cannot be read.
std::vector<std::uint8_t> read_png_as(const std::string& path, png_uint_32 format, int* width, int* height) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
    // Has to be set before PNG_IMAGE_SIZE, which works from it: one byte a pixel for grey, three
    // for RGB.
    png.format = format;
    png_color white = {255, 255, 255};
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, &white, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    *width = static_cast<int>(png.width);
    *height = static_cast<int>(png.height);
    return pixels;
}
}  // namespace

GreyImage read_png(const std::string& path) {
    GreyImage image;
    image.pixels = read_png_as(path, PNG_FORMAT_GRAY, &image.width, &image.height);
    return image;
}

RgbImage read_png_rgb(const std::string& path) {
    RgbImage image;
    image.bytes = read_png_as(path, PNG_FORMAT_RGB, &image.width, &image.height);
    return image;
}

GreyImage capture_window(VirtualDesktop& desktop, const std::string& id) {
    GreyImage image;
    std::string ppm = desktop.run("import -window " + id + " -depth 8 ppm:- 2>/dev/null");
    // P6 <width> <height> <maximum> then the RGB bytes.
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return image;
    // Reading stops right behind the maximum, and exactly one white space byte parts it from the
    // pixels. For "P6", "640 480" and "255" on three lines that is position 14, so the pixels
    // start at 15.
    std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    std::size_t count = static_cast<std::size_t>(width) * height;
    // Width and height are set only once all the bytes are known to be there, so a cut-off capture
    // comes back as an empty image.
    if (ppm.size() < start + 3 * count) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + 3 * k);
        image.pixels[k] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
    return image;
}

GreyImage enlarged(const GreyImage& image, int scale) {
    GreyImage big;
    big.width = image.width * scale;
    big.height = image.height * scale;
    big.pixels.resize(static_cast<std::size_t>(big.width) * big.height);
    // Each pixel becomes a square of scale by scale: at scale 3, pixel (7, 5) of the big image
    // comes from (2, 1).
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) big.pixels[static_cast<std::size_t>(y) * big.width + x] = image.at(x / scale, y / scale);
    return big;
}

GreyImage inverted(const GreyImage& image) {
    GreyImage result = image;
    for (std::uint8_t& p : result.pixels) p = static_cast<std::uint8_t>(255 - p);
    return result;
}

bool same_pixels(const GreyImage& a, const GreyImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool find_inside(const GreyImage& whole, const GreyImage& part, int* x, int* y) {
    // The test for width 0 also keeps the division by part.width below from dividing by zero.
    if (part.width == 0 || part.width > whole.width || part.height > whole.height) return false;
    // The first pixel that is not black tells most wrong places apart at once.
    std::size_t anchor = 0;
    while (anchor < part.pixels.size() && part.pixels[anchor] == 0) ++anchor;
    // An all-black part has no such pixel, so its first pixel serves instead.
    if (anchor == part.pixels.size()) anchor = 0;
    const int ax = static_cast<int>(anchor % part.width);
    const int ay = static_cast<int>(anchor / part.width);
    for (int top = 0; top + part.height <= whole.height; ++top) {
        for (int left = 0; left + part.width <= whole.width; ++left) {
            // One comparison rules out most positions before whole rows are compared. The search
            // runs row by row from the top, so of several matches the uppermost, then leftmost, is
            // reported.
            if (whole.at(left + ax, top + ay) != part.pixels[anchor]) continue;
            bool all = true;
            for (int row = 0; row < part.height && all; ++row) {
                all = std::memcmp(&whole.pixels[static_cast<std::size_t>(top + row) * whole.width + left],
                                  &part.pixels[static_cast<std::size_t>(row) * part.width], part.width) == 0;
            }
            if (all) {
                *x = left;
                *y = top;
                return true;
            }
        }
    }
    return false;
}

namespace {
// The smallest box around the pixels that are not black; false when all are black.
bool lit_box(const GreyImage& image, int* left, int* top, int* right, int* bottom) {
    *left = image.width, *top = image.height, *right = -1, *bottom = -1;
    // The box starts inside out, so the first lit pixel sets all four sides; right stays at -1
    // only if there was none. All four are inclusive.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != 0) {
                *left = std::min(*left, x), *right = std::max(*right, x);
                *top = std::min(*top, y), *bottom = std::max(*bottom, y);
            }
    return *right >= 0;
}
}  // namespace

std::string how_part_differs(const GreyImage& whole, const GreyImage& part) {
    if (whole.width == 0) return "no screenshot could be taken";
    std::ostringstream out;
    out << "the window is " << whole.width << " x " << whole.height;
    int wl, wt, wr, wb, pl, pt, pr, pb;
    if (!lit_box(whole, &wl, &wt, &wr, &wb)) return out.str() + " and all black";
    out << ", lit from (" << wl << "," << wt << ") to (" << wr << "," << wb << ")";
    if (!lit_box(part, &pl, &pt, &pr, &pb)) return out.str();
    // Lays the two lit boxes corner on corner: light starting at (50, 40) in the window and at
    // (10, 5) in the picture puts the picture at (40, 35).
    const int left = wl - pl, top = wt - pt;
    // Checked before the count, which would otherwise read pixels outside the window.
    if (left < 0 || top < 0 || left + part.width > whole.width || top + part.height > whole.height)
        return out.str() + "; the picture, " + std::to_string(pr - pl + 1) + " x " + std::to_string(pb - pt + 1) +
               " lit, cannot lie there";
    long differ = 0;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) differ += whole.at(left + x, top + y) != part.at(x, y);
    out << "; laid at (" << left << "," << top << "), " << differ << " of " << part.pixels.size()
        << " pixels differ";
    return out.str();
}
