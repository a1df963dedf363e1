/*
 * Starts a child process, by spawning this program afresh or by forking, and follows it through a
 * pipe and an output file. Both constructors get these from openChannels and close their own
 * copies of the write ends, leaving the parent the read end and the file's path. The child finds
 * its pipe through an environment variable and writes lines to it, which nextLine buffers and
 * splits. wait stores the exit status once, and the destructor kills a child not yet reaped.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vxtest {

namespace {

// Does two jobs: its presence marks a process as a child, and its value is the descriptor report()
// writes to.
constexpr const char* kFdVar = "VX_CHILD_FD";

std::string selfExe() {
    char buf[4096];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The threads of this process, from its status file.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the 8 characters of "Threads:"; atoi skips the blank between them.
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    }
    // An unknown count is not 1 either, so the forking constructor refuses to fork.
    return -1;
}

}  // namespace

// On success the caller owns the returned write end and `outFd` and must close both; the object
// keeps the read end and the path.
int ChildProcess::openChannels(int& outFd) {
    int fds[2];
    // Close-on-exec keeps the pipe out of other children. One that held the write end would keep
    // the parent from seeing end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Above the descriptor the child gets it at, so that dup2 copies it there.
    const int high = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[1]);
    char tmpl[] = "/tmp/vx-child-XXXXXX";
    outFd = ::mkstemp(tmpl);
    if (outFd < 0 || high < 0) {
        ::close(fds[0]);
        if (high >= 0) ::close(high);
        if (outFd >= 0) ::close(outFd);
        return -1;
    }
    m_outputPath = tmpl;
    m_readFd = fds[0];
    return high;
}

ChildProcess::ChildProcess(const std::string& testName, const std::map<std::string, std::string>& env) {
    int out = -1;
    const int writeFd = openChannels(out);
    if (writeFd < 0) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The report pipe at a fixed descriptor, kept open across exec.
    constexpr int kChildFd = 3;
    // dup2 clears close-on-exec on the copy, so descriptor 3 survives the exec while the original
    // is closed by it.
    posix_spawn_file_actions_adddup2(&actions, writeFd, kChildFd);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.push_back(std::string(kFdVar) + "=" + std::to_string(kChildFd));
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    // These pointers lead into the strings of `vars`, so it must be complete first: a later
    // push_back could move them.
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string exe = selfExe();
    std::string filter = "--gtest_filter=" + testName;
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    // The child holds its own copies by now. The parent must drop its write end, or read() in
    // nextLine would never report that the child ended.
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeFd);
    ::close(out);
}

ChildProcess::ChildProcess(const std::function<void()>& body) {
    const int threads = threadCount();
    if (threads != 1) {
        m_failure = "not forked: this process runs " + std::to_string(threads) + " threads\n";
        return;
    }
    int out = -1;
    const int writeFd = openChannels(out);
    if (writeFd < 0) return;
    // Buffered output would be written twice, by both processes.
    std::fflush(nullptr);
    // There is no exec on this path, so the pipe keeps its own number, 10 or higher, and the
    // variable carries that instead of 3.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::setenv(kFdVar, std::to_string(writeFd).c_str(), 1);
        body();
        // _exit skips the flushing of stdio, so text the body printed would be lost without this.
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(writeFd);
    ::close(out);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) kill9();
    if (m_readFd >= 0) ::close(m_readFd);
    if (!m_outputPath.empty()) ::unlink(m_outputPath.c_str());
}

std::optional<std::string> ChildProcess::nextLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines come first, even after the child has ended. With "a\nb\nc" pending, two
        // calls give "a" and "b", while "c" waits for its newline.
        if (auto nl = m_pending.find('\n'); nl != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_readFd < 0) return std::nullopt;
        pollfd p{m_readFd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal only interrupts the wait; the next round recomputes the time left, so the
        // deadline does not move.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[512];
        const ssize_t n = ::read(m_readFd, buf, sizeof buf);
        if (n <= 0) return std::nullopt;  // the child ended
        m_pending.append(buf, static_cast<size_t>(n));
    }
}

// One deadline covers all lines read. Lines passed over are gone for later calls, so wait for
// steps in the order the child reports them.
bool ChildProcess::waitFor(const std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const auto got = nextLine(left);
        if (!got) return false;
        if (*got == line) return true;
    }
}

void ChildProcess::kill9() {
    // Once reaped, the process id may belong to another process, so it must not be signalled
    // again.
    if (m_pid <= 0 || m_status) return;
    ::kill(m_pid, SIGKILL);
    wait(std::chrono::seconds(20));
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (m_status) return m_status;
    if (m_pid <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // An exit code of 3 gives 3; death by SIGKILL gives -9.
            m_status = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
            return m_status;
        }
        // The deadline is checked after waitpid, so even a zero timeout looks once.
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ChildProcess::output() const {
    std::ifstream in(m_outputPath);
    std::stringstream s;
    s << m_failure << in.rdbuf();
    return s.str();
}

namespace child {

bool isChild() { return std::getenv(kFdVar) != nullptr; }

std::string arg(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

void report(const std::string& line) {
    const char* fd = std::getenv(kFdVar);
    if (!fd) return;
    const std::string text = line + "\n";
    // One write: the line reaches the parent whole, or not at all when it died.
    [[maybe_unused]] ssize_t n = ::write(std::atoi(fd), text.data(), text.size());
}

}  // namespace child

}  // namespace vxtest
