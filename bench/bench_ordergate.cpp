// What the submission gate costs a keystroke when it shows no box: every check
// and every warning switched on (the self-trade check walks the account's
// working orders of the instrument), over 200 and 2,000 working orders, beside
// the gate with the warnings off and beside the bare walk of the working orders
// that the self-trade check cannot avoid. The gate sits inside the 1 ms
// key-to-order budget.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 7):
// every check at 200 and 2,000 working orders 4.2 and 33.8 µs, the warnings
// off 0.53 and 0.52 µs, the bare walk 3.0 and 28.6 µs: the walk is 71% and 85%
// of the whole gate, which stays 30× under the millisecond at 2,000.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/TradeWorld.h"

namespace {

// Every check but the inactive-instrument one, which would warn on the thin
// quote of the benchmark and stop the gate at its box.
constexpr const char* kAllOn =
    R"({"Trade":{"r1":true,"r2":1000,"r3":true,"r4":100,"r5":true,"r6":true,"r7":true,"r8":100,"r9":true,)"
    R"("r10":100,"r11":true,"r12":true,"r13":true,"r14":50.0,"r15":true,"r16":90.0,"t13":false}})";
constexpr const char* kAllOff = R"({"Trade":{"r5":false,"t13":false}})";

class FlatMargin : public MarginRateInfo {
public:
    explicit FlatMargin(CodeKey key) : MarginRateInfo(std::move(key), '1') {}
    std::optional<double> getMargin(double, uint32_t volume, char) const override { return 3000.0 * volume; }
};

struct World {
    CodeKey code;
    std::shared_ptr<Account> account;
};

void useSettings(const char* json) {
    const std::string path = (vxbench::scratchDir("ordergate") / "Global.json").string();
    std::ofstream(path) << json;
    Configs::getInstance().loadGlobal(path.c_str());
}

// The instrument with its quote, made once.
CodeKey instrument() {
    static const CodeKey code = [] {
        vxbench::setUpTradeWorld("ordergate");
        CodeInfos& infos = CodeInfos::getInstance();
        CodeKey key = infos.getTradeCodeKey(std::string_view("m2509"));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key;
        info->productKey = infos.getTradeCodeKey(std::string_view("m"));
        info->volumeMultiple = 10;
        info->commodityType = CT_FUTURE;
        info->priceTick = 1;
        std::strcpy(info->exchangeId, "DCE");
        {
            std::unique_lock lock(infos.keyLock());
            infos.linkCodeInfoUnsafe(key, info);
        }
        vxbench::pushQuote(key, 3000);
        return key;
    }();
    return code;
}

// One account per size holding exactly `orders` working buys of the
// instrument, all below the new sell's price so that the self-trade check
// walks them all. An account of its own per size: a shared one would hold
// the larger count when a later benchmark asks for the smaller one.
World& world(int orders) {
    static std::map<int, World> worlds;
    auto [it, fresh] = worlds.try_emplace(orders);
    World& w = it->second;
    if (!fresh) return w;
    w.code = instrument();
    const std::string user = std::string("u").append(std::to_string(orders));
    w.account = std::make_shared<Account>(AccountMgr::newAccID(), user.c_str(), L"", "pw");
    AccountMgr::getInstance().addAcc(w.account, nullptr);
    // Money and a margin rate that pass both refusals, so that every check runs.
    CTP_677::CThostFtdcTradingAccountField money{};
    money.PreBalance = 1e7;
    w.account->moneyInfo().update(money, MoneyInfo::Sums{});
    w.account->addMarginRate(std::make_shared<FlatMargin>(w.code));
    w.account->addCommissionRate(std::make_shared<CommissionRateInfo>(w.code, 0, 0, 0, 1, 1, 1));
    for (int n = 1; n <= orders; ++n)
        w.account->positionSuit().onRtnOrder(vxbench::dayOrder("m2509", n, 2000, false));
    return w;
}

InsertOrderInfoEx sellOrder(const World& w) {
    InsertOrderInfoEx o(w.code, SelAccGroup(w.account));
    o.direction = '1';
    o.offsetFlag = '0';
    o.price = 3001;
    o.volume = 1;
    o.priceType = PriceType::Limit;
    return o;
}

void BM_GateAllChecks(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    useSettings(kAllOn);
    const InsertOrderInfoEx o = sellOrder(w);
    for (auto _ : state) benchmark::DoNotOptimize(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false));
}
BENCHMARK(BM_GateAllChecks)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GateWarningsOff(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    useSettings(kAllOff);
    const InsertOrderInfoEx o = sellOrder(w);
    for (auto _ : state) benchmark::DoNotOptimize(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false));
}
BENCHMARK(BM_GateWarningsOff)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The floor under the self-trade check: copying out the working buys.
void BM_WorkingOrdersWalk(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(w.account->positionSuit().orders().getRevocableOrderInfos(w.code, '0'));
}
BENCHMARK(BM_WorkingOrdersWalk)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
