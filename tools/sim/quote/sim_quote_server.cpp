// The simulated own quote server on its own, for the demo: listens on
// 127.0.0.1 (--port, default a free one, printed, and a free push port that
// pushes registered instruments --rate times a second, default twice),
// checks --user/--password, and quotes the futures of the six exchanges from
// a random walk (--seed), with their minute trends and a few option series on
// two of them, under the markets its name tables list. With --files DIR it serves the server files of
// DIR/cfg and DIR/block, its own reply templates as cfg/vxtransclnt.xml when
// the folder has none. With --clock <epoch>|real:<epoch> the market, its
// trading day and its trends follow the demo's shared clock (the market-data
// front and the broker take the same).

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>
#include <thread>
#include <optional>

#include "tools/sim/market/DemoFutures.h"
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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--port") port = static_cast<uint16_t>(std::atoi(value));
        else if (key == "--user") config.user = value;
        else if (key == "--password") config.password = value;
        else if (key == "--seed") seed = std::strtoull(value, nullptr, 10);
        else if (key == "--files") config.fileRoot = value;
        else if (key == "--rate") rate = std::max(1, std::atoi(value));
        else if (key == "--clock") usage = !(clock = vxsim::SimClock::parse(value));
        else usage = true;
        if (usage) {
            std::fprintf(stderr, "usage: %s [--port N] [--user U] [--password P] [--seed S] [--files DIR] [--rate N] [--clock EPOCH|real:EPOCH]\n", argv[0]);
            return 2;
        }
    }
    // One table gives both the name tables and the quoted instruments, so the
    // client's snapshot and push requests name what the market model quotes.
    struct Listed {
        std::string code;
        double price;
        double tick;
        std::u16string name;
    };
    struct Exchange {
        vxsim::SimMarketDef def;
        std::vector<Listed> instruments;
    };
    const vxsim::SimGroup night{"rb", u"螺纹", 100, 1, {{4500, 4700}, {5700, 5815}, {5830, 5930}, {6130, 6300}}};
    const vxsim::SimGroup day{"i", u"铁矿", 100, 1, {{900, 1015}, {1030, 1130}, {1330, 1500}}};
    std::vector<Exchange> exchanges = {
        {{2000, u"上海期货交易所", "SHFE", {night}}, {}},
        {{2100, u"大连商品交易所", "DCE", {day}}, {}},
        {{2200, u"郑州商品交易所", "CZCE", {day}}, {}},
        {{2300, u"中国金融期货交易所", "CFFEX", {day}}, {}},
        {{2400, u"上海国际能源交易中心", "INE", {night}}, {}},
        {{2501, u"广州期货交易所", "GFEX", {day}}, {}},
    };
    auto list = [&exchanges](const vxsim::DemoFuture& f) {
        for (Exchange& e : exchanges)
            if (e.def.id == f.marketId) e.instruments.push_back({f.code, f.price, f.tick, f.name});
    };
    // The broker's futures head their exchanges' tables.
    for (const vxsim::DemoFuture& f : vxsim::demoBrokerFutures()) list(f);
    list({2000, "au2506", u"黄金2506", 620, 0.02});
    for (const vxsim::DemoFuture& f : vxsim::demoFutures()) list(f);
    vxsim::SimMarket market(seed);
    if (clock) market.setTradingDay(clock->tradingDay(std::chrono::system_clock::now()));
    vxsim::SimQuoteServer server(market, config);
    for (const Exchange& e : exchanges) {
        std::vector<vxsim::SimInstrument> table;
        for (const Listed& l : e.instruments) {
            market.addInstrument(e.def.id, l.code, l.price, l.tick);
            vxsim::SimInstrument i;
            i.code = l.code;
            i.name = l.name;
            table.push_back(i);
        }
        server.catalogue().addMarket(e.def, table);
    }
    // Option series on two underlyings of the first exchange, calls and puts
    // around their prices.
    for (const auto& [underlying, strikes, style] :
         {std::tuple<const char*, std::vector<int>, uint8_t>{"rb2505", {3400, 3500, 3600}, 1},
          std::tuple<const char*, std::vector<int>, uint8_t>{"au2506", {600, 620, 640}, 0}}) {
        for (int strike : strikes) {
            for (const char* kind : {"C", "P"}) {
                vxsim::SimOption o;
                o.marketId = exchanges.front().def.id;
                o.code = std::string(underlying) + kind + std::to_string(strike);
                o.underlying = underlying;
                o.volatility = 0.18 + (strike % 7) / 100.0;
                o.style = style;
                o.expireDate = 20250425;
                market.addOption(o);
            }
        }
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
