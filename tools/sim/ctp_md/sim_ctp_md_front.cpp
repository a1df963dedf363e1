// Demo: runs a simulated CTP market-data front until interrupted, quoting the
// demo broker's futures, a few others and the demo quote server's futures, and
// publishing a depth record of each subscribed one every 500 ms.
// Usage: sim_ctp_md_front [port] [--delay ms] [--clock <epoch>|real:<epoch>]
// Prints the front address. With --clock the market and its trading day
// follow the demo's shared clock (the quote server and the broker take the
// same), published at each of its steps.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <chrono>
#include <thread>

#include "tools/sim/ctp_md/SimMdFront.h"
#include "tools/sim/market/DemoFutures.h"
#include "tools/sim/market/SimClock.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

std::optional<long> numberArg(const char* text, long max) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > max) return std::nullopt;
    return v;
}
}  // namespace

int main(int argc, char** argv) {
    uint16_t port = 0;
    int delay = 0;
    std::optional<vxsim::SimClock> clock;
    for (int i = 1; i < argc; ++i) {
        std::optional<long> v;
        if (std::strcmp(argv[i], "--clock") == 0 && i + 1 < argc && (clock = vxsim::SimClock::parse(argv[i + 1]))) {
            ++i;
        } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc && (v = numberArg(argv[i + 1], 60000))) {
            delay = static_cast<int>(*v);
            ++i;
        } else if ((v = numberArg(argv[i], 65535))) {
            port = static_cast<uint16_t>(*v);
        } else {
            std::fprintf(stderr, "usage: sim_ctp_md_front [port] [--delay ms] [--clock epoch|real:epoch]\n");
            return 2;
        }
    }
    // Seed 1, as the quote server's and the broker's markets: on one clock
    // an instrument they share walks the same way in all three.
    const auto started = std::chrono::system_clock::now();
    simmd::SimMdFront front(clock ? 1 : 20250102, clock ? clock->tradingDay(started) : 20250102);
    for (const vxsim::DemoFuture& f : vxsim::demoBrokerFutures()) front.addInstrument(f.code, f.price, f.tick);
    for (auto [id, price, tick] : {std::tuple{"rb2505", 3500.0, 1.0}, std::tuple{"au2506", 620.0, 0.02},
                                   std::tuple{"m2505", 2900.0, 1.0}, std::tuple{"IF2503", 3900.0, 0.2}})
        front.addInstrument(id, price, tick);
    // The futures the demo's quote server lists, for the market-watch panel.
    // Zhengzhou's trade codes carry three digits of the month ("SR509").
    for (const vxsim::DemoFuture& f : vxsim::demoFutures()) {
        std::string id = f.code;
        if (f.marketId == 2200) id.erase(id.size() - 4, 1);
        if (id != "rb2505") front.addInstrument(id, f.price, f.tick);
    }
    front.setAcceptDelay(delay);
    if (!front.start(port)) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("%s\n", front.address().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) {
        if (clock) {
            const auto now = std::chrono::system_clock::now();
            front.publishAt(*clock, now);
            std::this_thread::sleep_until(clock->nextStep(now));
            continue;
        }
        front.publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    front.stop();
    return 0;
}
