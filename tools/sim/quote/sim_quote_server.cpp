// The simulated own quote server on its own, for the demo: listens on
// 127.0.0.1 (--port, default a free one, printed, and a free push port that
// pushes registered instruments --rate times a second, default twice),
// checks --user/--password, and quotes the demo's instrument list (the quoted
// ones of tools/sim/market/demo-list.txt, or of --list FILE: the six
// exchanges' futures and the option ladders) from a random walk (--seed),
// with their minute trends, under the markets its name tables list. With
// --files DIR it serves the server files of DIR/cfg and DIR/block, its own
// reply templates as cfg/vxtransclnt.xml when the folder has none, and the
// list's main contracts as the block DIR/block/1000.ini. With --clock <epoch>|real:<epoch> the market, its
// trading day and its trends follow the demo's shared clock (the market-data
// front and the broker take the same).

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>
#include <thread>
#include <optional>

#include "Include/VXFunctions.h"
#include "tools/sim/market/DemoList.h"
#include "tools/sim/market/SimClock.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop.store(true); }
}  // namespace

int main(int argc, char** argv) {
    uint16_t port = 0;
    uint64_t seed = 1;
    int rate = 2;
    vxsim::SimQuoteConfig config;
    std::optional<vxsim::SimClock> clock;
    bool usage = false;
    const char* listFile = nullptr;
    const char* holidays = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--port") port = static_cast<uint16_t>(std::atoi(value));
        else if (key == "--user") config.user = value;
        else if (key == "--password") config.password = value;
        else if (key == "--seed") seed = std::strtoull(value, nullptr, 10);
        else if (key == "--files") config.fileRoot = value;
        else if (key == "--list") listFile = value;
        else if (key == "--holidays") holidays = value;
        else if (key == "--rate") rate = std::max(1, std::atoi(value));
        else if (key == "--clock") usage = !(clock = vxsim::SimClock::parse(value));
        else usage = true;
        if (usage) {
            std::fprintf(stderr, "usage: %s [--port N] [--user U] [--password P] [--seed S] [--files DIR] [--rate N] [--clock EPOCH|real:EPOCH] [--holidays HolidayX.ini] [--list FILE]\n", argv[0]);
            return 2;
        }
    }
    vxsim::DemoList list;
    if (const vxsim::SimStatus loaded = vxsim::DemoList::loadOrBuiltIn(listFile, list); !loaded.isOk()) {
        std::fprintf(stderr, "error: %s\n", loaded.why().c_str());
        return 1;
    }
    if (clock && holidays)
        if (const vxsim::SimStatus read = clock->useHolidayFile(holidays); !read.isOk()) {
            std::fprintf(stderr, "error: %s\n", read.why().c_str());
            return 1;
        }
    vxsim::SimMarket market(seed);
    if (clock) market.setTradingDay(clock->tradingDay(std::chrono::system_clock::now()));
    vxsim::SimQuoteServer server(market, config);
    // One list gives the name tables, the quoted instruments and the option
    // series, so the client's snapshot and push requests name what the market
    // model quotes.
    const std::vector<vxsim::DemoContract> contracts = list.contracts(market.tradingDay());
    const vxsim::SimGroup night{"rb", u"螺纹", 100, 1, {{4500, 4700}, {5700, 5815}, {5830, 5930}, {6130, 6300}}};
    const vxsim::SimGroup day{"i", u"铁矿", 100, 1, {{900, 1015}, {1030, 1130}, {1330, 1500}}};
    for (const vxsim::DemoExchange& e : list.exchanges()) {
        const bool nights = e.id == "SHFE" || e.id == "INE";
        vxsim::SimMarketDef def{e.marketId, to_u16(to_wideFromUtf8(e.name)), e.id, {nights ? night : day}};
        std::vector<vxsim::SimInstrument> table;
        for (const vxsim::DemoContract& c : contracts) {
            if (c.marketId != e.marketId || !c.quoted) continue;
            market.addInstrument(c.marketId, c.quoteCode, c.price, c.tick);
            vxsim::SimInstrument i;
            i.code = c.quoteCode;
            i.name = to_u16(to_wideFromUtf8(c.name));
            i.priceTick = static_cast<float>(c.tick);
            i.decimals = static_cast<uint8_t>(c.decimals);
            i.multiple = c.multiple;
            table.push_back(i);
            if (c.kind != 'O') continue;
            vxsim::SimOption o;
            o.marketId = c.marketId;
            o.code = c.quoteCode;
            o.underlying = c.underlying;
            o.volatility = 0.2;
            o.unit = c.multiple;
            o.style = c.american ? 1 : 0;
            o.expireDate = c.expireDate;
            market.addOption(o);
        }
        server.catalogue().addMarket(def, table);
    }
    if (const std::vector<std::string> unquoted = server.catalogue().unquoted(market); !unquoted.empty()) {
        for (const std::string& i : unquoted)
            std::fprintf(stderr, "error: the name tables list %s, which the market does not quote\n", i.c_str());
        return 1;
    }
    if (!config.fileRoot.empty()) {
        const vxsim::SimStatus written = vxsim::SimFileStore::provideTemplates(config.fileRoot, config.templates);
        if (!written.isOk()) {
            std::fprintf(stderr, "error: %s\n", written.why().c_str());
            return 1;
        }
        // The main-contract block names this day's main months.
        std::error_code made;
        std::filesystem::create_directories(config.fileRoot + "/block", made);
        std::ofstream block(config.fileRoot + "/block/1000.ini", std::ios::trunc);
        block << "[codes]\n";
        int n = 0;
        for (const vxsim::DemoContract& c : contracts)
            if (c.main && c.quoted) block << 'c' << ++n << '=' << c.marketId << ',' << c.quoteCode << '\n';
        if (!block.flush()) {
            std::fprintf(stderr, "error: cannot write %s/block/1000.ini\n", config.fileRoot.c_str());
            return 1;
        }
    }
    if (!server.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("sim_quote_server listening on 127.0.0.1:%u, push port %u\n", server.port(), server.pushPort());
    // On the shared clock the push timer and the loop below only bring the
    // market to the clock's step: a snapshot and a push show the same prices
    // as the other servers.
    auto toClock = [&market, &clock] {
        const auto now = std::chrono::system_clock::now();
        market.stepTo(clock->steps(now), clock->msOfDay(now));
    };
    if (clock) server.push().setStepper(toClock);
    server.push().setRate(rate);
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop.load()) {
        if (clock) {
            std::this_thread::sleep_until(std::min(clock->nextStep(std::chrono::system_clock::now()),
                                                   std::chrono::system_clock::now() + std::chrono::milliseconds(500)));
            toClock();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        market.step();
    }
    server.stop();
    return 0;
}
