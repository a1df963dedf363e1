// What one trade report costs an account on its library thread: booked into
// the trade records and carried through the position suit into the details
// and the position (an opening fill and the closing fill that takes it back),
// beside booking the same fills into the trade records alone. And the
// broker's position answer of 500 keys: collected record by record into the
// broker's positions, then matched to the account's 500 local positions.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 6):
// a fill through the suit 17.1 µs, booked into the trade records alone
// 4.7 µs: the suit makes it 3.6×; the position answer of 500 keys collected
// and matched 331 µs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kPositions = 500;
constexpr int kDetailsPerPosition = 3;
constexpr int32_t kDay = 20240612;

using vxbench::dayFill;
using vxbench::put;

std::string codeOf(int i) { return "c" + std::to_string(10000 + i); }

std::shared_ptr<Account> makeAccount(const char* user) {
    auto account = std::make_shared<Account>(AccountMgr::newAccID(), user, L"", "pw");
    AccountMgr::getInstance().addAcc(account, nullptr);
    std::vector<CTP_677::CThostFtdcInvestorPositionDetailField> details;
    for (int i = 0; i < kPositions; ++i)
        for (int d = 0; d < kDetailsPerPosition; ++d)
            details.push_back(vxbench::yesterdayDetail(codeOf(i), i * kDetailsPerPosition + d + 1, 2990 + d));
    vxbench::generateFrom(account->positionSuit(), details);
    return account;
}

struct World {
    std::shared_ptr<Account> account;
};

World& world() {
    static World* w = [] {
        auto* w = new World;
        vxbench::setUpTradeWorld("positionsuit");
        for (int i = 0; i < kPositions; ++i) vxbench::addInstrument(codeOf(i));
        CodeInfos& infos = CodeInfos::getInstance();
        infos.onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
        w->account = makeAccount("u1");
        for (int seq : {1, 2}) {
            CTP_677::CThostFtdcOrderField o{};
            put(o.InvestorID, "u1");
            put(o.InstrumentID, codeOf(0));
            put(o.ExchangeID, "DCE");
            put(o.InsertDate, "20240612");
            put(o.InsertTime, "09:30:00");
            put(o.OrderSysID, std::to_string(seq));
            o.BrokerOrderSeq = seq;
            o.Direction = seq == 1 ? '0' : '1';
            o.CombOffsetFlag[0] = seq == 1 ? '0' : '1';
            o.CombHedgeFlag[0] = '1';
            o.OrderPriceType = '2';
            o.LimitPrice = 3005;
            o.VolumeTotalOriginal = 1;
            o.VolumeTraded = 1;
            o.OrderSubmitStatus = '3';
            o.OrderStatus = '0';
            w->account->positionSuit().onRtnOrder(o);
        }
        return w;
    }();
    return *w;
}

CTP_677::CThostFtdcTradeField trade(int n, bool close) {
    // One buying and one selling order of the day own every fill.
    return dayFill(std::to_string(1000000 + n), codeOf(n / 2 % kPositions), close, 3005, close ? 2 : 1);
}

// One opening and one closing fill, each booked and applied through the suit
// (order look-up, trade record, totals, details, position, event).
void BM_TradeThroughSuit(benchmark::State& state) {
    World& w = world();
    LocalPositionSuit& suit = w.account->positionSuit();
    static int n = 0;  // fill ids stay unique over the runs
    for (auto _ : state) {
        benchmark::DoNotOptimize(suit.onTraded(trade(n++, false)));
        benchmark::DoNotOptimize(suit.onTraded(trade(n++, true)));
    }
    state.SetItemsProcessed(state.iterations() * 2);
    CompanyMsgCenter::getInstance().takePending();
}
BENCHMARK(BM_TradeThroughSuit)->Unit(benchmark::kMicrosecond);

// The comparison: the same two fills booked into the trade records only.
void BM_TradeBookedOnly(benchmark::State& state) {
    World& w = world();
    TradedInfos& trades = w.account->positionSuit().trades();
    static int n = 50000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trades.onTrade(trade(n++, false), nullptr));
        benchmark::DoNotOptimize(trades.onTrade(trade(n++, true), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TradeBookedOnly)->Unit(benchmark::kMicrosecond);

std::vector<CTP_677::CThostFtdcInvestorPositionField> answer() {
    std::vector<CTP_677::CThostFtdcInvestorPositionField> recs;
    for (int i = 0; i < kPositions; ++i) {
        CTP_677::CThostFtdcInvestorPositionField r{};
        put(r.InstrumentID, codeOf(i));
        put(r.ExchangeID, "DCE");
        r.PosiDirection = '2';
        r.HedgeFlag = '1';
        r.PositionDate = '1';
        r.Position = kDetailsPerPosition * 2;
        r.YdPosition = kDetailsPerPosition * 2;
        r.OpenCost = 3000.0 * 10 * r.Position;
        r.PositionCost = r.OpenCost;
        r.UseMargin = r.OpenCost * 0.1;
        recs.push_back(r);
    }
    return recs;
}

// The position answer of 500 keys: every record collected into the broker's
// positions, then the list matched key by key to the local positions.
void BM_PositionAnswerMatched(benchmark::State& state) {
    World& w = world();
    const auto recs = answer();
    LocalPositions& positions = w.account->positionSuit().positions();
    for (auto _ : state) {
        positions::PositionLists<AccPosInfo> lists;
        for (const auto& r : recs) AccPosInfo::addPosInfo(lists, *w.account, r);
        auto list = std::make_shared<LocalPositions::BrokerList>(lists.listUnsafe(0).begin(), lists.listUnsafe(0).end());
        positions.onPositionReceived(list);
    }
    state.counters["keys"] = static_cast<double>(recs.size());
    state.counters["local"] = static_cast<double>(positions.getCount(0));
}
BENCHMARK(BM_PositionAnswerMatched)->Unit(benchmark::kMicrosecond);

}  // namespace
