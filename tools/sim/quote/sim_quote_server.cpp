// The simulated own quote server on its own, for the demo: listens on
// 127.0.0.1 (--port, default a free one, printed, and a free push port that
// pushes registered instruments twice a second), checks --user/--password,
// and quotes a few instruments of market 1 from a random walk (--seed).

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/sim/quote/SimQuoteServer.h"

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop.store(true); }
}  // namespace

int main(int argc, char** argv) {
    uint16_t port = 0;
    uint64_t seed = 1;
    vxsim::SimQuoteConfig config;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--port") port = static_cast<uint16_t>(std::atoi(value));
        else if (key == "--user") config.user = value;
        else if (key == "--password") config.password = value;
        else if (key == "--seed") seed = std::strtoull(value, nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--port N] [--user U] [--password P] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    vxsim::SimMarket market(seed);
    market.addInstrument(1, "rb2505", 3500, 1);
    market.addInstrument(1, "hc2505", 3600, 1);
    market.addInstrument(1, "i2505", 800, 0.5);
    market.addInstrument(1, "au2506", 620, 0.02);
    vxsim::SimQuoteServer server(market, config);
    if (!server.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("sim_quote_server listening on 127.0.0.1:%u, push port %u\n", server.port(), server.pushPort());
    server.push().setRate(2);
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        market.step();
    }
    server.stop();
    return 0;
}
