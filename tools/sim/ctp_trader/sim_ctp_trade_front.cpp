// Demo: runs the simulated CTP trade front until interrupted.
// Usage: sim_ctp_trade_front [port] [--accounts <file.json>] [--control <port>]
//        [--instruments <count>]  (the instrument list's length, made up beyond
//        the reference instruments; a start-up timing runs with 20,000)
//        [--cert-addr <smX://host:port>] [--cert-refuse <login code>]
//        [--state <file>]  (the day's book kept across restarts, read at the
//        start and written whenever it changes; a file that cannot be read is
//        named on standard error and the day starts afresh)
//        [--clock <epoch>|real:<epoch>]  (the demo's exchange: the trading day,
//        the phases of the products and a market of the demo's futures from the
//        clock the quote server and the market-data front share)
//        [--holidays <HolidayX.ini>]  (the terminal's holiday calendar: its
//        holidays are no trading days on the clock)
// Prints the front address, then "control <port>" when a control port is open.
// --cert-addr: the address the SM library reports for its certificate server;
// --cert-refuse: the first certificate login is refused with that code (4102
// to 4110 open the login window's certificate dialogs).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "tools/sim/ctp_trader/SimAccountsFile.h"
#include "tools/sim/ctp_trader/SimControl.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"
#include "tools/sim/market/DemoList.h"
#include "tools/sim/market/SimClock.h"

namespace {

constexpr timespec kNoWait{0, 0};

std::optional<uint16_t> portArg(const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > 65535) return std::nullopt;
    return static_cast<uint16_t>(v);
}
}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM stay blocked in every thread and are taken by the main
    // loop alone: a stop that comes right after the start is neither lost (a
    // handler's flag set between its test and pause()) nor fatal before the
    // day is written.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Diagnostic records (a damaged kept day's parse error among them) go to
    // standard error: standard output holds only the lines the scripts read,
    // the front address first.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("sim_ctp_trade_front", std::make_shared<spdlog::sinks::stderr_sink_mt>()));
    uint16_t port = 0;
    std::optional<uint16_t> control;
    const char* accounts = nullptr;
    size_t instruments = 0;
    const char* certAddr = nullptr;
    const char* state = nullptr;
    const char* listFile = nullptr;
    const char* holidays = nullptr;
    int certRefuse = 0;
    std::optional<vxsim::SimClock> clock;
    for (int i = 1; i < argc; ++i) {
        std::optional<uint16_t> p;
        if (std::strcmp(argv[i], "--clock") == 0 && i + 1 < argc) {
            clock = vxsim::SimClock::parse(argv[++i]);
            if (!clock) {
                std::fprintf(stderr, "clock: an epoch in seconds or real:<epoch> expected\n");
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--accounts") == 0 && i + 1 < argc) {
            accounts = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
            listFile = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--holidays") == 0 && i + 1 < argc) {
            holidays = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            state = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--cert-addr") == 0 && i + 1 < argc) {
            certAddr = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--cert-refuse") == 0 && i + 1 < argc) {
            certRefuse = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--control") == 0 && i + 1 < argc) {
            control = portArg(argv[++i]);
            if (!control) {
                std::fprintf(stderr, "control port out of range\n");
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--instruments") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || n > 1000000) {
                std::fprintf(stderr, "instrument count out of range\n");
                return 2;
            }
            instruments = n;
            continue;
        }
        if (!(p = portArg(argv[i]))) {
            std::fprintf(stderr,
                         "usage: sim_ctp_trade_front [port] [--accounts file.json] [--control port] "
                         "[--instruments count] [--list file] [--cert-addr address] [--cert-refuse code] [--state file] [--clock epoch|real:epoch] [--holidays HolidayX.ini]\n");
            return 2;
        }
        port = *p;
    }
    simctp::SimTradeFront front;
    vxsim::DemoList list;
    if (const vxsim::SimStatus loaded = vxsim::DemoList::loadOrBuiltIn(listFile, list); !loaded.isOk()) {
        std::fprintf(stderr, "error: %s\n", loaded.why().c_str());
        return 1;
    }
    front.broker().setDemoList(std::move(list));
    if (accounts) {
        simctp::LoadStatus loaded = simctp::loadAccountsFile(accounts, front.broker());
        if (!loaded.isOk()) {
            std::fprintf(stderr, "%s: %s\n", accounts, loaded.why().c_str());
            return 1;
        }
    }
    // After the accounts (the clock's day wins over theirs), before the kept
    // day (a day older than the clock's is passed over).
    if (clock) {
        if (holidays)
            if (const vxsim::SimStatus read = clock->useHolidayFile(holidays); !read.isOk()) {
                std::fprintf(stderr, "error: %s\n", read.why().c_str());
                return 1;
            }
        front.broker().useClock(*clock);
        // The quoted instruments, at the feeds' prices: the market the feeds
        // quote is the one orders meet.
        for (const vxsim::DemoContract& c : front.broker().demoContracts())
            if (c.quoted) front.broker().addMarketInstrument(c.marketId, c.code, c.price, c.tick);
    }
    // After the accounts: the kept day names them.
    // Said once, after the lines the scripts read first: a missing or
    // damaged kept day is a new day.
    std::string newDay;
    if (state) {
        std::error_code missing;
        const bool existed = std::filesystem::exists(state, missing);
        simctp::LoadStatus kept = front.broker().useStateFile(state);
        if (!kept.isOk()) newDay = kept.why() + "; a new day " + front.broker().tradingDay() + " starts";
        else if (!existed) newDay = std::string("no day kept in ") + state + ": a new day " + front.broker().tradingDay() + " starts";
    }
    // The command line wins over the accounts file's "count".
    if (instruments) front.broker().setInstrumentCount(instruments);
    if (certAddr) front.setCertAddr(certAddr);
    if (certRefuse != 0) front.answer("ReqUserLoginSM", "OnRspUserLogin", {}, certRefuse, "证书校验失败");
    if (!front.start(port)) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("%s\n", front.address().c_str());
    simctp::SimControl controller(front);
    if (control) {
        if (!controller.listen(*control)) {
            std::fprintf(stderr, "cannot listen on control port %u\n", *control);
            return 1;
        }
        std::printf("control %u\n", controller.port());
    }
    // After the address and control lines, which the scripts read first.
    std::printf("instruments %zu\n", front.broker().instrumentCount());
    if (!newDay.empty()) std::printf("%s\n", newDay.c_str());
    std::fflush(stdout);
    if (!clock) {
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
    }
    for (bool stop = !clock; !stop;) {
        const auto now = std::chrono::system_clock::now();
        front.beat(now);
        // Until the next step, or a stop signal.
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(clock->nextStep(now) - now);
        const timespec until{static_cast<time_t>(wait.count() / 1000000000),
                             static_cast<long>(std::max<int64_t>(0, wait.count() % 1000000000))};
        stop = sigtimedwait(&stopSignals, nullptr, wait.count() > 0 ? &until : &kNoWait) > 0;
    }
    controller.stop();
    front.stop();
    front.broker().persist();
    return 0;
}
