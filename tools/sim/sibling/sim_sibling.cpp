// The simulated sibling quote program for the demo: sim_sibling [port] (0: a free one)
// (default 13159). It accepts the terminal, prints every datagram it
// receives (a "COD|" with its code) and reads one command a line from stdin:
//   cod <code> [<second code>]   select an instrument in the terminal
//   chk <id>                     a liveness check
//   err                          refuse the terminal
//   silent on|off                answer nothing / answer again
//   quit

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "tools/sim/sibling/SimSibling.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
int g_wake[2] = {-1, -1};  // the signal handler's byte wakes the command loop

void onSignal(int) {
    g_stop = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
}

// One command line; false for "quit".
bool runCommand(simsibling::SimSibling& sibling, const std::string& line) {
    std::istringstream in(line);
    std::string cmd, a, b;
    in >> cmd >> a >> b;
    bool ok = true;
    if (cmd == "cod") ok = sibling.sendCod(a, b);
    else if (cmd == "chk") {
        // A mistyped id is refused, not a reason to end the simulator.
        uint32_t id = 0;
        const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), id);
        ok = a.empty() || (ec == std::errc() && end == a.data() + a.size());
        if (ok) ok = sibling.sendChk(id);
    }
    else if (cmd == "err") ok = sibling.sendErr();
    else if (cmd == "silent") sibling.setSilent(a == "on");
    else if (cmd == "quit") return false;
    else ok = false;
    std::printf("%s\n", ok ? "ok" : "error");
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 13159;
    if (port < 0 || port > 65535) {  // 0: a free port
        std::fprintf(stderr, "usage: sim_sibling [port]\n");
        return 2;
    }
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    // The handler only marks the stop and wakes the loop: the loop then ends
    // the printer and the socket thread in order, so nothing outlives what it
    // uses (scripts/demo-stop.sh ends the simulator this way).
    struct sigaction stop {};
    stop.sa_handler = onSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    simsibling::SimSibling sibling;
    if (!sibling.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "sim_sibling: port %d is taken\n", port);
        return 1;
    }
    std::printf("sim_sibling listening on 127.0.0.1:%u\n", sibling.port());
    std::fflush(stdout);
    std::atomic<bool> printing{true};
    std::thread printer([&sibling, &printing] {
        size_t shown = 0;
        while (printing.load()) {
            if (!sibling.waitReceived(shown + 1, 100)) continue;
            const auto all = sibling.received();
            for (; shown < all.size(); ++shown) {
                const std::string& b = all[shown].bytes;
                std::string tag = b.substr(0, 4);
                if (tag == "COD|" && b.size() > 16)
                    std::printf("%s %zu bytes code %s\n", tag.c_str(), b.size(), b.substr(16).c_str());
                else
                    std::printf("%s %zu bytes\n", tag.c_str(), b.size());
                std::fflush(stdout);
            }
        }
    });
    // Commands from stdin until "quit" or a signal; without a terminal on
    // stdin (its end reached) the simulator keeps serving until it is ended.
    std::string pending;
    bool input = true;
    bool quit = false;
    while (!g_stop && !quit) {
        pollfd fds[2] = {{input ? STDIN_FILENO : -1, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input = false;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
            quit = !runCommand(sibling, pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    printing.store(false);
    printer.join();
    sibling.stop();
    return 0;
}
