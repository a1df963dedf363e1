// The main frame's once-a-second work on the UI thread. The status bar's
// repaint with 50 accounts of which none is logged in (every icon and clock
// read at paint time), beside the floor of the same strip painted from
// constants. The funds header's second for a group of 20 members holding 500
// positions each: the group's money recomputed from its members and the strip
// painted with its values (aim: at most 5 ms), beside one member's second.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 6):
// the status bar with 50 accounts 30.8 µs, from constants 22.7 µs (1.36×); the
// group's second 0.70 ms (aim met, 7× under it), one member's 0.14 ms (5.0×).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/DlgMoneyHeader.h"
#include "Halvane/Frame/StatusBar.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "bench/support/TradeWorld.h"

namespace {

class BenchApp : public VXAppBase {};

constexpr int kInstruments = 1000;
constexpr int kPositionsPerMember = 500;
constexpr RECT kBar{0, 0, 1600, 20};
constexpr RECT kStrip{0, 0, 1300, 50};

std::string codeOf(int i) { return "s" + std::to_string(10000 + i); }

// A headless UI with the application theme and one back buffer.
struct Rig {
    Rig() {
        auto p = std::make_unique<HeadlessPlatform>();
        p->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
        UIPlatform::install(std::move(p));
        app = std::make_unique<BenchApp>();
        app->init();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        Configs::getInstance().setReportText(
            R"({"MultiMode":{},"QueryMoney":"动态权益,97,110,2|可用资金,93,110,2|持仓盈亏,103,100,2|)"
            R"(平仓盈亏,104,100,2|占用保证金,152,110,2|冻结保证金,468,100,2|手续费,182,90,2|)"
            R"(风险度(%),345,80,2|上日结存,99,110,2|"})");
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 60);
        cr = cairo_create(surface);
        dc = std::make_unique<VXDC>(cr);
    }
    ~Rig() {
        dc.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        MainThemes::release(theme);
        app.reset();
        UIPlatform::install(nullptr);
    }
    template <class V>
    std::unique_ptr<VXWnd> host(V* view, const RECT& r) {
        auto wnd = std::make_unique<VXWnd>(L"bench", 0u, view);
        wnd->show(nullptr, r, 0);
        view->setRect(r);
        return wnd;
    }

    std::unique_ptr<BenchApp> app;
    std::unique_ptr<MainThemes> theme;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::unique_ptr<VXDC> dc;
};

void BM_StatusBarPaint50Accounts(benchmark::State& state) {
    Rig rig;
    AccountMgr mgr;
    AccountMgr::setMaxAccID(0);
    for (int i = 0; i < 50; ++i)
        mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), ("u" + std::to_string(i)).c_str(), L"", "pw"),
                   nullptr);
    StatusSources s;
    s.exchangeOffset = [](int i) { return i * 3; };
    auto trading = std::make_shared<ExchangeTradeStatus>();
    trading->status = '2';
    trading->trading = true;
    s.exchangeStatus = [trading](int32_t e) { return e <= 3 ? trading : nullptr; };
    s.ctpQuoteUp = [] { return true; };
    s.ownQuoteUp = [] { return true; };
    s.logoutAccounts = [&mgr] { return mgr.getLogoutAccRefs(); };
    auto* bar = new __NewLife<StatusBar>(s);
    auto wnd = rig.host(bar, kBar);
    for (auto _ : state) bar->paint(*rig.dc, kBar);
    wnd->destroyWnd();
    mgr.clear();
    CompanyMsgCenter::getInstance().takePending();
}
BENCHMARK(BM_StatusBarPaint50Accounts)->Unit(benchmark::kMicrosecond);

// The floor: the same fill, six clock texts and separators from constants.
void BM_StatusBarFloor(benchmark::State& state) {
    Rig rig;
    const VXFont font(L"Arial", 14, 400);
    for (auto _ : state) {
        rig.dc->fillRectA(kBar, VXColor(239, 239, 239));
        const VXFontRes* old = rig.dc->selectFont(font.getFont(96));
        for (int i = 0; i < 6; ++i) {
            RECT cell{kBar.right - 68 * (6 - i), 0, kBar.right - 68 * (5 - i), 20};
            rig.dc->drawTextW(L"10:15:30", 8, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            rig.dc->drawLine(cell.right - 1, 3, cell.right - 1, 17, VXColor(221, 221, 221));
        }
        rig.dc->selectFont(old);
    }
}
BENCHMARK(BM_StatusBarFloor)->Unit(benchmark::kMicrosecond);

struct GroupWorld {
    std::vector<std::shared_ptr<Account>> members;
    std::shared_ptr<AccGroup> group;
};

GroupWorld& groupWorld() {
    static GroupWorld* w = [] {
        auto* w = new GroupWorld;
        vxbench::setUpTradeWorld("statusbar");
        for (int i = 0; i < kInstruments; ++i) vxbench::addInstrument(codeOf(i));
        w->group = std::make_shared<AccGroup>(900u, L"组", true);
        for (int n = 0; n < 20; ++n) {
            auto acc = vxbench::memberHolding(n, "m" + std::to_string(n), kPositionsPerMember, kInstruments, codeOf);
            CTP_677::CThostFtdcTradingAccountField rec{};
            rec.PreBalance = rec.Balance = 1e6 + n;
            rec.Available = 5e5;
            std::strcpy(rec.TradingDay, "20240612");
            acc->moneyInfo().update(rec, MoneyInfo::Sums{});
            w->group->_addAcc0(acc);
            w->members.push_back(acc);
        }
        return w;
    }();
    return *w;
}

// One second of the funds header: the selection's recomputation (a group's
// is each logged-in member's; here every member counts as logged in), then the
// strip painted with every value read again.
void secondOf(benchmark::State& state, const std::shared_ptr<SelAccGroupBase>& selection) {
    Rig rig;
    AccountMgr mgr;
    auto* strip = new __NewLife<DlgMoneyHeader>(mgr);
    auto wnd = rig.host(strip, kStrip);
    strip->onSize();
    mgr.setDefSelAccGroup(SelAccGroup(selection));
    for (auto _ : state) {
        if (selection->toAccGroup()) {
            for (const auto& member : groupWorld().members) member->recalcMoney();
        } else {
            selection->toAccount()->recalcMoney();
        }
        strip->paint(*rig.dc, kStrip);
    }
    wnd->destroyWnd();
    CompanyMsgCenter::getInstance().takePending();
}

void BM_MoneyHeaderSecondGroup20x500(benchmark::State& state) { secondOf(state, groupWorld().group); }
BENCHMARK(BM_MoneyHeaderSecondGroup20x500)->Unit(benchmark::kMillisecond);

void BM_MoneyHeaderSecondOneMember500(benchmark::State& state) { secondOf(state, groupWorld().members[0]); }
BENCHMARK(BM_MoneyHeaderSecondOneMember500)->Unit(benchmark::kMillisecond);

}  // namespace
