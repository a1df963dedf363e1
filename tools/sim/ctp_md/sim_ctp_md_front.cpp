// Demo: runs a simulated CTP market-data front until interrupted, quoting the
// demo's instrument list (the quoted ones of tools/sim/market/demo-list.txt,
// or of --list FILE) under their trade codes, and publishing a depth record of
// each subscribed one every 500 ms.
// Usage: sim_ctp_md_front [port] [--delay ms] [--clock <epoch>|real:<epoch>] [--list FILE]
// Prints the front address; a damaged list is an error, code 1. With --clock the market and its trading day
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
#include "tools/sim/market/DemoList.h"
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
    const char* listFile = nullptr;
    const char* holidays = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::optional<long> v;
        if (std::strcmp(argv[i], "--clock") == 0 && i + 1 < argc && (clock = vxsim::SimClock::parse(argv[i + 1]))) {
            ++i;
        } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
            listFile = argv[++i];
        } else if (std::strcmp(argv[i], "--holidays") == 0 && i + 1 < argc) {
            holidays = argv[++i];
        } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc && (v = numberArg(argv[i + 1], 60000))) {
            delay = static_cast<int>(*v);
            ++i;
        } else if ((v = numberArg(argv[i], 65535))) {
            port = static_cast<uint16_t>(*v);
        } else {
            std::fprintf(stderr, "usage: sim_ctp_md_front [port] [--delay ms] [--clock epoch|real:epoch] [--holidays HolidayX.ini] [--list file]\n");
            return 2;
        }
    }
    if (clock && holidays)
        if (const vxsim::SimStatus read = clock->useHolidayFile(holidays); !read.isOk()) {
            std::fprintf(stderr, "error: %s\n", read.why().c_str());
            return 1;
        }
    // Seed 1, as the quote server's and the broker's markets: on one clock
    // an instrument they share walks the same way in all three.
    const auto started = std::chrono::system_clock::now();
    simmd::SimMdFront front(clock ? 1 : 20250102, clock ? clock->tradingDay(started) : 20250102);
    vxsim::DemoList list;
    if (const vxsim::SimStatus loaded = vxsim::DemoList::loadOrBuiltIn(listFile, list); !loaded.isOk()) {
        std::fprintf(stderr, "error: %s\n", loaded.why().c_str());
        return 1;
    }
    for (const vxsim::DemoContract& c : list.contracts(clock ? clock->tradingDay(started) : 20250102))
        if (c.quoted) front.addInstrument(c.code, c.price, c.tick);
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
