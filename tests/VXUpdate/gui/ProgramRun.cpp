#include "ProgramRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

// Last: the X11 headers define macros (None, Status, Bool) other headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace fs = std::filesystem;

namespace vxtest {
namespace {

// Windows vanish between the listing and the reading of their properties.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

void collectViewablePids(Display* dpy, Window w, Atom pidAtom, int depth, std::set<pid_t>& pids) {
    XWindowAttributes attrs;
    if (w != DefaultRootWindow(dpy) && XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            if (type == XA_CARDINAL && format == 32 && count == 1)
                pids.insert(static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)));
            XFree(data);
        }
    }
    if (depth == 0) return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) collectViewablePids(dpy, children[i], pidAtom, depth - 1, pids);
    if (children) XFree(children);
}

// The processes with a window on screen: top-level windows, and the clients
// inside the window manager's frames.
std::set<pid_t> pidsWithWindows(Display* dpy) {
    std::set<pid_t> pids;
    auto* previous = XSetErrorHandler(ignoreXError);
    collectViewablePids(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WM_PID", False), 3, pids);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return pids;
}

// A program file replaced while it runs shows as "<path> (deleted)".
bool runsProgram(pid_t pid, const fs::path& program) {
    char buf[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    const std::string exe(buf, static_cast<size_t>(n));
    return exe == program.string() || exe == program.string() + " (deleted)";
}

uintmax_t programSizeOf(pid_t pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) == 0 ? static_cast<uintmax_t>(st.st_size) : 0;
}

std::vector<pid_t> processesRunning(const fs::path& program) {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && *end == 0 && runsProgram(static_cast<pid_t>(pid), program)) pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

pid_t spawnProgram(const fs::path& program, const fs::path& cwd, const std::map<std::string, std::string>& env,
                   const std::string& outputPath) {
    std::vector<std::string> vars;
    // A killed program's allocations are no leaks; what counts is what it did.
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        if (name == "ASAN_OPTIONS") asan = v + ":detect_leaks=0";
        else if (!env.count(name)) vars.push_back(v);
    }
    vars.push_back(asan);
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Kills every process running the installation's program and reaps it: the
// started one first, so that what it started becomes this process's child.
void killAll(const fs::path& program, pid_t started, bool startedReaped) {
    if (!startedReaped) {
        ::kill(started, SIGKILL);
        ::waitpid(started, nullptr, 0);
    }
    for (int round = 0; round < 3; ++round) {
        const std::vector<pid_t> left = processesRunning(program);
        if (left.empty()) return;
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        for (pid_t pid : left) {
            if (::waitpid(pid, nullptr, 0) < 0 && errno == ECHILD) {
                // Not ours (a subreaper above us took it): gone once the
                // system reaps it.
                for (int i = 0; i < 500 && runsProgram(pid, program); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
}

}  // namespace

std::vector<ProgramRun> runProgramsUntilWindowOrExit(const std::vector<ProgramStart>& starts,
                                                     std::chrono::seconds limit) {
    // The program restarts itself by starting a new process and leaving: the
    // new one, orphaned, becomes this process's child and is reaped here.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<ProgramRun> runs(starts.size());
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        ADD_FAILURE() << "no X display for the program";
        return runs;
    }
    struct Running {
        pid_t pid = -1;
        std::string outputPath;
        bool done = false;
    };
    std::vector<Running> running(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        char outputPath[] = "/tmp/vx-program-XXXXXX";
        const int out = ::mkstemp(outputPath);
        if (out >= 0) ::close(out);
        running[i].outputPath = outputPath;
        running[i].pid = spawnProgram(starts[i].program, starts[i].cwd, starts[i].env, outputPath);
        if (running[i].pid <= 0) {
            ADD_FAILURE() << "cannot start " << starts[i].program;
            running[i].done = true;
        }
        // The spawn returns once the program runs: its file is the one it runs.
        else runs[i].programSize = programSizeOf(running[i].pid);
    }
    // Each run ends as soon as its program shows a window or leaves: what
    // runs on from its installation would only slow the others down.
    const auto finish = [&](size_t i) {
        running[i].done = true;
        killAll(starts[i].program, running[i].pid, runs[i].exitCode.has_value());
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool pending = false;
        for (size_t i = 0; i < starts.size(); ++i) {
            if (running[i].done) continue;
            int status = 0;
            if (::waitpid(running[i].pid, &status, WNOHANG) == running[i].pid) {
                runs[i].exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                // It started its restart before it left.
                for (pid_t pid : processesRunning(starts[i].program)) runs[i].restartedSizes.push_back(programSizeOf(pid));
                finish(i);
            } else {
                pending = true;
            }
        }
        if (!pending) break;
        const std::set<pid_t> withWindows = pidsWithWindows(dpy);
        bool shown = false;
        for (size_t i = 0; i < starts.size(); ++i) {
            if (running[i].done || !withWindows.count(running[i].pid)) continue;
            runs[i].windowShown = shown = true;
            finish(i);
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(dpy);
    for (size_t i = 0; i < starts.size(); ++i) {
        if (!running[i].done) finish(i);
        runs[i].output = readFile(running[i].outputPath);
        ::unlink(running[i].outputPath.c_str());
    }
    return runs;
}

ProgramRun runProgramUntilWindowOrExit(const ProgramStart& start, std::chrono::seconds limit) {
    return runProgramsUntilWindowOrExit({start}, limit).front();
}

}  // namespace vxtest
