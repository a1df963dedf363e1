#pragma once
// The account-report program "ams-data/release" beside the executable: started
// on a free loopback port in its own working folder "ams-data", reused while it
// runs, and ended (SIGTERM, SIGKILL after a short wait) and reaped when its
// window goes, so no zombie is left behind. UI thread only.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AmsDataProgram {
public:
    static constexpr const char* kFolder = "ams-data";
    static constexpr const char* kProgram = "release";

    AmsDataProgram() = default;
    ~AmsDataProgram() { stop(); }
    AmsDataProgram(const AmsDataProgram&) = delete;
    AmsDataProgram& operator=(const AmsDataProgram&) = delete;

    // A held program that has ended by itself is reaped and forgotten.
    void reap();
    // Picks a free port and starts the program of `exeFolder`. False when no
    // port could be had or the program did not start, or ended before it
    // listened (its port taken meanwhile, for one); nothing is held then.
    bool start(const std::string& exeFolder);
    // Ends a held program and waits for it.
    void stop();

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    uint16_t port() const { return m_port; }

    // A free port on 127.0.0.1 (bound to port 0, read back, released); none
    // without a socket. Tests replace it to hand out a taken port.
    using PortPicker = std::function<std::optional<uint16_t>()>;
    // The folder holding "ams-data": the one set here (tests, each with a
    // working folder of its own), else the executable's.
    static void setBaseFolder(std::string folder);
    static std::string baseFolder();
    static std::optional<uint16_t> freePort();
    // The socket inodes listening on `port` in a table of /proc/net/tcp or
    // tcp6 (a header line, then one socket a line); lines that do not read
    // are passed over.
    static std::vector<uint64_t> listeningInodes(std::string_view table, uint16_t port);
    // True when the process holds a socket listening on the port: a connect
    // alone might reach whoever took the port first.
    static bool listensOn(pid_t pid, uint16_t port);
    static void setPortPicker(PortPicker picker);

private:
    // Waits until the program accepts a connection on its port or has ended.
    bool waitListening();

    pid_t m_pid = -1;
    uint16_t m_port = 0;
};
