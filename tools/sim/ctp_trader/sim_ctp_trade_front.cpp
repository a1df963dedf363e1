// Demo: runs the simulated CTP trade front until interrupted.
// Usage: sim_ctp_trade_front [port]

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "port out of range\n");
        return 2;
    }
    simctp::SimTradeFront front;
    if (!front.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "cannot listen on port %ld\n", port);
        return 1;
    }
    std::printf("%s\n", front.address().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) pause();
    front.stop();
    return 0;
}
