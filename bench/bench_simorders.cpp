// Order insert to first report on loopback: ReqOrderInsert through the simulated
// v6.7.7 trader library to the simulated front and broker and back as the
// order's first OnRtnOrder. It bounds every tick-to-order figure measured
// against the simulators. Beside it, in the same program: a query's round trip
// on the same link (the transport floor) and the broker's engine alone,
// without the link.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 4):
// the insert to its first report 67.9 µs, the query's round trip 48.9 µs (the
// insert is 1.4× the transport floor), the broker's engine alone 6.5 µs.
//
// The engine alone with orders resting out of reach, 16 Dec 2026 (gcc 12 -O3,
// unity build; median of three runs; load average 20 to 23): with 0, 1,000 and
// 10,000 resting, 3.8, 39.1 and 1,158 µs an insert when every insert walked
// every live order; 3.8, 4.0 and 4.4 µs with the live orders filed by
// instrument, side and price (the insert to its first report 46.6 µs, the
// query's round trip 16.1 µs in that run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "VXConfig/Paths.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace {

using namespace CTP_677;

template <size_t N>
void put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// Counts the callbacks the benchmark waits for.
struct CountingSpi : TraderSpi {
    std::mutex mutex;
    std::condition_variable cv;
    int connected = 0, authenticated = 0, loggedIn = 0, reports = 0, answers = 0;

    void bump(int& n) {
        {
            std::lock_guard lock(mutex);
            ++n;
        }
        cv.notify_all();
    }
    bool waitAtLeast(int& n, int target) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return n >= target; });
    }
    void OnFrontConnected() override { bump(connected); }
    void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) override {
        bump(authenticated);
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override { bump(loggedIn); }
    void OnRtnOrder(CThostFtdcOrderField* o) override {
        if (o && o->OrderStatus == THOST_FTDC_OST_Unknown) bump(reports);
    }
    void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField*, int, bool last) override {
        if (last) bump(answers);
    }
};

struct Link {
    simctp::SimTradeFront front;
    std::shared_ptr<CountingSpi> spi = std::make_shared<CountingSpi>();
    std::unique_ptr<TraderApi> api;

    bool open() {
        if (!front.start()) return false;
        simctp::SimAccount a;
        a.brokerId = "9999";
        a.investorId = "u1";
        a.password = "secret";
        a.money.preBalance = 1e12;
        front.broker().addAccount(a);
        namespace fs = std::filesystem;
        std::string dll = fs::relative(fs::path(SIMCTPTRADER_677), fs::path(PathConfig::getInstance().dirExeA())).string();
        api = TradeLoader::getInstance().CreateTraderApi(dll, spi, "").first;
        if (!api) return false;
        api->SubscribePrivateTopic(THOST_TERT_QUICK);
        api->SubscribePublicTopic(THOST_TERT_QUICK);
        std::string address = front.address();
        api->RegisterFront(address.data());
        api->Init();
        if (!spi->waitAtLeast(spi->connected, 1)) return false;
        CThostFtdcReqAuthenticateField auth{};
        put(auth.BrokerID, "9999");
        put(auth.UserID, "u1");
        if (api->ReqAuthenticate(&auth, 1) != 0 || !spi->waitAtLeast(spi->authenticated, 1)) return false;
        CThostFtdcReqUserLoginField login{};
        put(login.BrokerID, "9999");
        put(login.UserID, "u1");
        put(login.Password, "secret");
        return api->ReqUserLogin(&login, 2) == 0 && spi->waitAtLeast(spi->loggedIn, 1);
    }
    ~Link() {
        if (!api) return;
        auto previous = api->replaceSpi(TraderSpi::inert());
        api->Release();
        api.reset();
    }
};

// A FAK buy below the book: accepted, then cancelled, so the book stays small.
CThostFtdcInputOrderField fakOrder() {
    CThostFtdcInputOrderField in{};
    put(in.BrokerID, "9999");
    put(in.InvestorID, "u1");
    put(in.InstrumentID, "rb2410");
    in.Direction = THOST_FTDC_D_Buy;
    in.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
    in.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
    in.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
    in.LimitPrice = 3400;
    in.VolumeTotalOriginal = 1;
    in.TimeCondition = THOST_FTDC_TC_IOC;
    in.VolumeCondition = THOST_FTDC_VC_AV;
    return in;
}

void BM_OrderInsertToFirstReport(benchmark::State& state) {
    Link link;
    if (!link.open()) {
        state.SkipWithError("no link to the simulated front");
        return;
    }
    link.front.broker().setBook("rb2410", {{3499, 50}}, {{3500, 50}, {3501, 50}, {3502, 50}, {3503, 50}});
    int sent = 0, id = 10;
    for (auto _ : state) {
        auto in = fakOrder();
        link.api->ReqOrderInsert(&in, ++id);
        if (!link.spi->waitAtLeast(link.spi->reports, ++sent)) {
            state.SkipWithError("report missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderInsertToFirstReport)->UseRealTime();

void BM_QueryRoundTrip(benchmark::State& state) {
    Link link;
    if (!link.open()) {
        state.SkipWithError("no link to the simulated front");
        return;
    }
    int answered = 0, id = 10;
    for (auto _ : state) {
        CThostFtdcQryInvestorField q{};
        link.api->ReqQryInvestor(&q, ++id);
        if (!link.spi->waitAtLeast(link.spi->answers, ++answered)) {
            state.SkipWithError("answer missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryRoundTrip)->UseRealTime();

// The engine alone: the insert handled by the broker in the calling thread,
// against a realistic book of five levels a side, with state.range(0) orders of
// the account already resting out of reach (buys below the insert's price, sells
// above the book) as a strategy's far orders pile up during a session: none of
// them can trade with the insert, so its cost should not grow with them.
void BM_BrokerInsertInProcess(benchmark::State& state) {
    simctp::SimBroker broker;
    const std::string brokerId = "9999", investorId = "u1";
    simctp::SimAccount a;
    a.brokerId = brokerId;
    a.investorId = investorId;
    a.money.preBalance = 1e12;
    broker.addAccount(std::move(a));
    broker.setBook("rb2410", {{3499, 50}, {3498, 50}, {3497, 50}, {3496, 50}, {3495, 50}},
                   {{3500, 50}, {3501, 50}, {3502, 50}, {3503, 50}, {3504, 50}});
    simctp::SimSession session;
    session.loggedIn = true;
    session.brokerId = brokerId;
    session.userId = investorId;
    int id = 0;
    const int resting = static_cast<int>(state.range(0));
    for (int i = 0; i < resting; ++i) {
        auto far = fakOrder();
        far.TimeCondition = THOST_FTDC_TC_GFD;
        // Half a side, spread over a hundred prices.
        far.Direction = i % 2 ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
        far.LimitPrice = i % 2 ? 3600 + i % 100 : 3300 - i % 100;
        std::string bytes(reinterpret_cast<const char*>(&far), sizeof(far));
        broker.answer(session, "ReqOrderInsert", ++id, bytes, false);
    }
    auto orders = broker.orders();
    if (std::count_if(orders.begin(), orders.end(), [](const CThostFtdcOrderField& o) {
            return o.OrderStatus == THOST_FTDC_OST_NoTradeQueueing;
        }) != resting) {
        state.SkipWithError("the far orders do not rest");
        return;
    }
    auto in = fakOrder();
    std::string record(reinterpret_cast<const char*>(&in), sizeof(in));
    for (auto _ : state) benchmark::DoNotOptimize(broker.answer(session, "ReqOrderInsert", ++id, record, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrokerInsertInProcess)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace
