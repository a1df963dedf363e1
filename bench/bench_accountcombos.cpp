// Filtering the account-and-group combo as the user types: each keystroke of
// "8", "80", "801", "8012", then "ZS" and "Z" over 500 accounts and 50 groups
// (goal: at most 1 ms a keystroke), and at 5,000 and 500 for growth. Beside
// it the account manager's name search alone, which every keystroke runs
// once: the combo's own share is the difference.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// a keystroke over 500 accounts and 50 groups 16.4 µs (goal met, 60× under
// it), over 5,000 and 500 215 µs; the name search alone 15.7 and 282 µs: the
// combo's own share is lost in the search's spread between runs.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/VXApp.h"
#include "bench/support/TradeWorld.h"

namespace {

class BenchApp : public VXAppBase {};

const wchar_t* const kKeystrokes[] = {L"8", L"80", L"801", L"8012", L"ZS", L"Z"};
const wchar_t* const kNicks[] = {L"张三", L"李四", L"王五", L"赵六", L""};

// A manager with the given accounts (user ids from 8000, some with Chinese
// nicknames) and groups, on a headless UI. The accounts bind to the world's
// default trade server: without one each account's construction writes an
// assert record.
struct ComboBench {
    ComboBench(size_t accounts, size_t groups) {
        static const bool world = [] {
            vxbench::setUpTradeWorld("accountcombos");
            return true;
        }();
        (void)world;
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        app = std::make_unique<BenchApp>();
        app->init();
        AccountMgr::setMaxAccID(0);
        auto login = std::make_shared<Account>(1, "7999", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        for (size_t i = 0; i < accounts; ++i) {
            const std::string user = std::to_string(8000 + i);
            mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), user.c_str(), kNicks[i % 5], "pw"), nullptr);
        }
        for (size_t i = 0; i < groups; ++i) mgr.newAccGroup(L"组" + std::to_wstring(i));
        CompanyMsgCenter::getInstance().takePending();
        combo = std::make_unique<ComboAccAndGroups>(nullptr, nullptr, mgr);
    }
    ~ComboBench() {
        combo.reset();
        mgr.clear();
        CompanyMsgCenter::getInstance().takePending();
        app.reset();
        UIPlatform::install(nullptr);
    }

    std::unique_ptr<BenchApp> app;
    AccountMgr mgr;
    std::unique_ptr<ComboAccAndGroups> combo;
};

void BM_ComboAccAndGroupsFilter(benchmark::State& state) {
    ComboBench b(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        b.combo->onFilterTextChanged(kKeystrokes[i++ % std::size(kKeystrokes)]);
        rows += static_cast<size_t>(b.combo->dropList().getRowCount());
    }
    benchmark::DoNotOptimize(rows);
    state.SetLabel("per keystroke");
}
BENCHMARK(BM_ComboAccAndGroupsFilter)->Args({500, 50})->Args({5000, 500})->Unit(benchmark::kMicrosecond);

void BM_FindSelKeysByNameAlone(benchmark::State& state) {
    ComboBench b(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    size_t i = 0, ids = 0;
    for (auto _ : state) {
        std::wstring upper = kKeystrokes[i++ % std::size(kKeystrokes)];
        ids += b.mgr.findSelKeysByName(upper, true).ids.size();
    }
    benchmark::DoNotOptimize(ids);
}
BENCHMARK(BM_FindSelKeysByNameAlone)->Args({500, 50})->Args({5000, 500})->Unit(benchmark::kMicrosecond);

}  // namespace
