#pragma once
// A real proxy server (a Debian package's binary) started as a child process on
// a loopback port for end-to-end tests.

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LoopbackPeers.h"

extern char** environ;

namespace nettest {

// One proxy server process in its own process group, stopped with the object.
class ProxyProcess {
public:
    ProxyProcess(std::vector<std::string> argv, uint16_t port) : port_(port) {
        // The proxies fork workers; as their subreaper this process reaps them
        // all at the end instead of leaving them to the system's init.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&pid_, args[0], nullptr, &attr, args.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~ProxyProcess() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        // Every process of the group, the workers included.
        for (int i = 0; i < 200; ++i) {
            while (::waitpid(-pid_, nullptr, WNOHANG) > 0) {
            }
            if (::waitpid(-pid_, nullptr, WNOHANG) < 0 && errno == ECHILD) return;
            pauseMs(10);
        }
        ::kill(-pid_, SIGKILL);
        while (::waitpid(-pid_, nullptr, 0) > 0) {
        }
    }

    // True once the proxy accepts connections.
    bool ready() const {
        for (int i = 0; pid_ > 0 && i < 500; ++i) {
            const int fd = connectLoopback(port_);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            pauseMs(10);
        }
        return false;
    }
    uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_;
};

}  // namespace nettest
