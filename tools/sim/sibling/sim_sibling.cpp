// The simulated sibling quote program for the demo: sim_sibling [port] (0: a free one)
// (default 13159). It accepts the terminal, prints every datagram it
// receives (a "COD|" with its code) and reads one command a line from stdin:
//   cod <code> [<second code>]   select an instrument in the terminal
//   chk <id>                     a liveness check
//   err                          refuse the terminal
//   silent on|off                answer nothing / answer again
//   quit

#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <csignal>

#include <unistd.h>

#include "tools/sim/sibling/SimSibling.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 13159;
    if (port < 0 || port > 65535) {  // 0: a free port
        std::fprintf(stderr, "usage: sim_sibling [port]\n");
        return 2;
    }
    simsibling::SimSibling sibling;
    if (!sibling.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "sim_sibling: port %d is taken\n", port);
        return 1;
    }
    // Without SA_RESTART: the signal must end the blocking read of the command line,
    // or a stop (scripts/demo-stop.sh) left the simulator running for ever.
    struct sigaction stop {};
    stop.sa_handler = onSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::printf("sim_sibling listening on 127.0.0.1:%u\n", sibling.port());
    std::fflush(stdout);
    std::thread printer([&sibling] {
        size_t shown = 0;
        for (;;) {
            sibling.waitReceived(shown + 1, 200);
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
    printer.detach();
    std::string line;
    while (!g_stop && std::getline(std::cin, line)) {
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
        else if (cmd == "quit") return 0;
        else ok = false;
        std::printf("%s\n", ok ? "ok" : "error");
        std::fflush(stdout);
    }
    // Without a terminal on stdin the simulator keeps serving until it is ended.
    while (std::cin.eof() && !g_stop) pause();
    sibling.stop();
    return 0;
}
