/*
 * Starts real proxy servers for tests, each as a child process on a free loopback port. A launcher
 * picks the port, writes a configuration file if the server needs one, spawns the program and
 * waits until it accepts connections. The caller owns the returned ProxyProcess, whose destructor
 * stops the server. Tests should check first that the program is installed and skip themselves if
 * it is not.
 */
#pragma once
// Real proxy servers from Debian (tinyproxy for HTTP CONNECT, dante for SOCKS4
// and SOCKS5, microsocks for SOCKS5 with a password), each started on a free
// loopback port with its own configuration in a test's folder.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ProxyProcess.h"
#include "support/TestSupport.h"

namespace nettest {

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
constexpr const char* kDante = "/usr/sbin/danted";
constexpr const char* kMicrosocks = "/usr/bin/microsocks";

// The folder must exist while a started server runs, because configuration and logs are kept there
// under fixed names. Two servers of the same configured kind would need separate folders.
class ProxyLauncher {
public:
    explicit ProxyLauncher(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // extra goes at the end of the configuration and must consist of complete lines, such as
    // "BasicAuth alice s3cret\n".
    std::unique_ptr<ProxyProcess> startTinyproxy(const std::string& extra) {
        const uint16_t port = freePort();
        const auto conf = dir_ / "tinyproxy.conf";
        vxtest::writeFile(conf, "Port " + std::to_string(port) +
                                    "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                    "LogLevel Info\nLogFile \"" + (dir_ / "tinyproxy.log").string() +
                                    "\"\n" + extra);
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kTinyproxy, "-d", "-c", conf.string()}, port);
        // If the server does not become ready, the result is null and p, still the owner, stops
        // the process on return.
        return p->ready() ? std::move(p) : nullptr;
    }

    std::unique_ptr<ProxyProcess> startDante() {
        const uint16_t port = freePort();
        const auto conf = dir_ / "sockd.conf";
        std::string text = "logoutput: " + (dir_ / "sockd.log").string() +
                           "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                           "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n";
        // The accounts to switch between are named just when the test runs as root; an ordinary
        // user cannot change accounts.
        if (::geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
        text +=
            "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
            "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  protocol: tcp\n}\n";
        vxtest::writeFile(conf, text);
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kDante, "-f", conf.string(), "-p", (dir_ / "sockd.pid").string(),
                                     "-N", "1"},
            port);
        return p->ready() ? std::move(p) : nullptr;
    }

    // microsocks checks user and password itself, with no system user behind them.
    std::unique_ptr<ProxyProcess> startMicrosocks(const std::string& user, const std::string& pw) {
        const uint16_t port = freePort();
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kMicrosocks, "-i", "127.0.0.1", "-p", std::to_string(port), "-u", user,
                                     "-P", pw},
            port);
        return p->ready() ? std::move(p) : nullptr;
    }

private:
    std::filesystem::path dir_;
};

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. package
// must be a string literal, since it is joined to the text around it.
#define REQUIRE_PROXY_BINARY(path, package)                                                     \
    if (::access(path, X_OK) != 0) GTEST_SKIP() << path << " is not installed (apt-get " \
                                                       "install " package ")"

}  // namespace nettest
