// The trades panel over 10,000 trades of one account (one in five on an
// option): a filter switch (futures only and back to all, each a reload of
// the account's trades and a sort by time) and a sort by time of all rows
// (aim: each at most 50 ms), beside the floor of the same order, a plain sort
// of the trade records by their time without the grid's rows and lookups.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core
// machine shared with other builds (load average 14):
// the two filter switches 51.5 ms (25.8 ms each, aim met), the two sorts by
// time 67.4 ms (33.7 ms each, CPU 29.1 ms; aim met), the plain sorts of the
// records 0.26 ms: the grid's sort is 260× its floor.
// A second run at load average 7: 47.0 ms (23.5 ms each), 54.2 ms (27.1 ms
// each) and 0.35 ms (155×).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "VXCtrl/VXApp.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kTrades = 10'000;
constexpr int kInstruments = 500;
constexpr int32_t kDay = 20240612;
constexpr const char* kColumns = "成交编号,66,100,2|合约,63,90,1|买卖,270,40,0|开平,118,40,0|成交价,114,80,2|"
                                 "成交量,113,60,2|成交时间,116,80,2|委托号,65,70,2|";
constexpr int32_t kTimeCol = 6;

class BenchApp : public VXAppBase {};
class Selector : public VXWndMsgGroupHandler {};

// Every fifth instrument is an option.
std::string codeOf(int i) { return i % 5 == 0 ? "m" + std::to_string(10000 + i) + "-C-3000" : "r" + std::to_string(10000 + i); }

struct Rig {
    Rig() {
        vxbench::setUpTradeWorld("tradegrid");
        for (int i = 0; i < kInstruments; ++i) vxbench::addInstrument(codeOf(i), i % 5 == 0 ? CT_OPTION : CT_FUTURE);
        CodeInfos::getInstance().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        app = std::make_unique<BenchApp>();
        app->init();
        CompanyMsgCenter::getInstance().attachUIThread(&app->uiThread());
        account = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
        AccountMgr::getInstance().addAcc(account, nullptr);
        for (int n = 0; n < kTrades; ++n) {
            // Ten trades a second, booked out of time order as queries bring them.
            auto rec = vxbench::dayFill(std::to_string(n + 1), codeOf(n % kInstruments), false, 3000 + n % 97, n + 1);
            const int second = 9 * 3600 + (n * 7919) % kTrades / 10;
            vxbench::put(rec.TradeTime, fmt::format("{:02}:{:02}:{:02}", second / 3600, second / 60 % 60, second % 60));
            account->positionSuit().trades().onTrade(rec, nullptr);
        }
        selector.setGroupSelAccGroup(SelAccGroup(account));
        grid = std::make_unique<DlgReportTrade>();
        grid->loadHeaderT(kColumns);
        grid->reloadTrades();
    }

    std::unique_ptr<BenchApp> app;
    std::shared_ptr<Account> account;
    Selector selector;
    std::unique_ptr<DlgReportTrade> grid;
};

Rig& rig() {
    static Rig* r = new Rig;  // lives to the end of the process, as the program's panels do
    return *r;
}

void BM_FilterSwitchSortedByTime(benchmark::State& state) {
    Rig& r = rig();
    r.grid->setSort(kTimeCol, kSortAsc);
    for (auto _ : state) {
        r.grid->onMenuCommand(DlgReportTrade::Menu::kFuturesOnly);
        r.grid->onMenuCommand(DlgReportTrade::Menu::kFuturesOnly);
    }
    state.counters["rows"] = r.grid->getRowCount();
    r.grid->setSort(-1, kSortNone);
}
BENCHMARK(BM_FilterSwitchSortedByTime)->Unit(benchmark::kMillisecond);

void BM_SortByTime(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) {
        r.grid->setSort(kTimeCol, kSortAsc);
        r.grid->setSort(kTimeCol, kSortDesc);
    }
    state.counters["rows"] = r.grid->getRowCount();
    r.grid->setSort(-1, kSortNone);
}
BENCHMARK(BM_SortByTime)->Unit(benchmark::kMillisecond);

// The floor: the same records sorted by their time text, both directions.
void BM_PlainSortOfTheRecords(benchmark::State& state) {
    Rig& r = rig();
    std::vector<TradedInfoPtr> rows = r.account->positionSuit().trades().getTradedInfos(TradedInfos::kAll);
    for (auto _ : state) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TradedInfoPtr& a, const TradedInfoPtr& b) { return a->tradeTime < b->tradeTime; });
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TradedInfoPtr& a, const TradedInfoPtr& b) { return a->tradeTime > b->tradeTime; });
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_PlainSortOfTheRecords)->Unit(benchmark::kMillisecond);

}  // namespace
