#include "TradeUI/WebView/AmsDataProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXUtility/OS/SocketIO.h"

extern char** environ;

namespace {

AmsDataProgram::PortPicker& picker() {
    static AmsDataProgram::PortPicker p;
    return p;
}

bool accepts(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok =
        vxnet::connectWithin(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr, std::chrono::milliseconds(200));
    ::close(fd);
    return ok;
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

void AmsDataProgram::reap() {
    if (m_pid <= 0) return;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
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

bool AmsDataProgram::waitListening() {
    const auto until = std::chrono::steady_clock::now() + TimingProfile::getInstance().amsDataStartWait;
    for (;;) {
        reap();
        if (m_pid <= 0) {
            VXLOG_ERR("account report: the program ended before it listened on port {}", m_port);
            return false;
        }
        if (accepts(m_port)) return true;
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
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
}
