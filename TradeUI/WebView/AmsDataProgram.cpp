/*
 * Runs one child program that serves HTTP on a local port and tracks it by its pid. start picks a
 * port, spawns the program in its own folder and polls until it listens, ends or a time limit
 * passes; reap notices a program that ended by itself; stop ends it. m_pid ties these together:
 * above zero it names a child not yet waited for, and the paths that collect the child set it back
 * to -1. Call reap before running or start, since neither looks at the process itself.
 */
#include "TradeUI/WebView/AmsDataProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"

extern char** environ;

namespace {

AmsDataProgram::PortPicker& picker() {
    static AmsDataProgram::PortPicker p;
    return p;
}

std::string& baseOverride() {
    static std::string folder;
    return folder;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buf[65536];
    // The tables are small; a bound keeps a strange one from growing without end.
    while (in && text.size() < (64u << 20)) {
        in.read(buf, sizeof buf);
        // The last read usually falls short and fails the stream, yet gcount still tells how many
        // bytes arrived. A file that can not be opened gives an empty text.
        text.append(buf, static_cast<size_t>(in.gcount()));
    }
    return text;
}

}  // namespace

std::optional<uint16_t> AmsDataProgram::freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        VXLOG_ERR("account report: no socket for a port: {}", std::strerror(errno));
        return std::nullopt;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose; getsockname below reads the choice back in network byte
    // order. The socket is closed before the return, so another process can take the port before
    // the program binds it, which is why listensOn checks who owns the listener.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    std::optional<uint16_t> port;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    else
        VXLOG_ERR("account report: no free port: {}", std::strerror(errno));
    ::close(fd);
    return port;
}

void AmsDataProgram::setPortPicker(PortPicker p) { picker() = std::move(p); }

void AmsDataProgram::setBaseFolder(std::string folder) { baseOverride() = std::move(folder); }

std::string AmsDataProgram::baseFolder() {
    return baseOverride().empty() ? std::string(PathConfig::getInstance().dirExeA()) : baseOverride();
}

void AmsDataProgram::reap() {
    if (m_pid <= 0) return;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means there is no such child left to wait for,
    // so the pid is dropped then too.
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        VXLOG_INFO("account report: the program {} has ended (status {})", m_pid, status);
        m_pid = -1;
    }
}

bool AmsDataProgram::start(const std::string& exeFolder) {
    if (m_pid > 0) return true;
    const std::optional<uint16_t> port = picker() ? picker()() : freePort();
    if (!port) return false;
    m_port = *port;
    const std::string folder = exeFolder + "/" + kFolder;
    std::string path = folder + "/" + kProgram;
    std::string option = "--httpport=" + std::to_string(m_port);
    char* argv[] = {path.data(), option.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child changes folder before it executes the program, so a relative exeFolder would be
    // looked up from the new folder; pass an absolute one.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The program starts with no blocked signal and default handlers, whatever
    // the UI thread had: otherwise SIGTERM might never end it.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself and need not set errno.
    if (rc != 0) {
        VXLOG_ERR("account report: can not start {}: {}", path, std::strerror(rc));
        return false;
    }
    m_pid = pid;
    if (!waitListening()) {
        stop();
        return false;
    }
    VXLOG_INFO("account report: {} started as {} on port {}", path, m_pid, m_port);
    return true;
}

std::vector<uint64_t> AmsDataProgram::listeningInodes(std::string_view table, uint16_t port) {
    std::vector<uint64_t> out;
    size_t at = table.find('\n');  // past the header
    while (at != std::string_view::npos && at < table.size()) {
        // at rests on the newline before the current line. The last line may lack its own newline,
        // so end is capped at the table's size.
        const size_t end = std::min(table.find('\n', at + 1), table.size());
        std::istringstream line(std::string(table.substr(at + 1, end - at - 1)));
        at = end;
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(line >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const size_t colon = local.rfind(':');
        // The port is the four hex digits after the last colon: 8080 appears as 1F90, read back in
        // base 16 below.
        if (state != "0A" || colon == std::string::npos || local.size() - colon - 1 != 4) continue;  // 0A: listening
        char* stop = nullptr;
        const unsigned long p = std::strtoul(local.c_str() + colon + 1, &stop, 16);
        if (*stop || p != port) continue;
        const unsigned long long n = std::strtoull(inode.c_str(), &stop, 10);
        if (*stop || inode.empty()) continue;
        out.push_back(n);
    }
    return out;
}

bool AmsDataProgram::listensOn(pid_t pid, uint16_t port) {
    // Both tables are needed: an IPv6 socket that also takes IPv4 connections is listed only in
    // tcp6. The inodes found are then matched with the links in the process's fd folder, which
    // read like socket:[12345].
    std::vector<uint64_t> inodes = listeningInodes(readAll("/proc/net/tcp"), port);
    const std::vector<uint64_t> six = listeningInodes(readAll("/proc/net/tcp6"), port);
    inodes.insert(inodes.end(), six.begin(), six.end());
    if (inodes.empty()) return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A descriptor may close while the folder is being read; its failed link is passed over
        // instead of throwing.
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
        for (uint64_t inode : inodes)
            if (!linkError && target == "socket:[" + std::to_string(inode) + "]") return true;
    }
    return false;
}

bool AmsDataProgram::waitListening() {
    const auto until = std::chrono::steady_clock::now() + TimingProfile::getInstance().amsDataStartWait;
    for (;;) {
        // Reaping on each pass shows an early end at once instead of after the whole wait.
        reap();
        if (m_pid <= 0) {
            VXLOG_ERR("account report: the program ended before it listened on port {}", m_port);
            return false;
        }
        if (listensOn(m_pid, m_port)) return true;
        // A slow start is not a failure: the page shows the browser's own failure instead.
        if (std::chrono::steady_clock::now() >= until) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void AmsDataProgram::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + TimingProfile::getInstance().amsDataStopWait;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        VXLOG_WARN("account report: the program {} did not end on SIGTERM", m_pid);
        ::kill(m_pid, SIGKILL);
        // SIGKILL can not be caught, so this wait has no time limit; a signal arriving here only
        // repeats it.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
}
