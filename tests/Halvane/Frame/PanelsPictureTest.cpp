// The accounts panel, the funds header, the status bar with its trading tip
// and the about box painted headless at 96 and 144 DPI, with the clock fixed,
// against reference pictures (tests/Halvane/Frame/golden; VX_UPDATE_GOLDEN=1
// rewrites them).

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Frame/DlgAbout.h"
#include "Halvane/Frame/DlgAccounts.h"
#include "Halvane/Frame/DlgMoneyHeader.h"
#include "Halvane/Frame/StatusBar.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/MarketClock.h"
#include "tests/Halvane/Frame/PanelFixture.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

class PanelsPictureTest : public paneltest::PanelFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    PanelsPictureTest() {
        // The icons come from the Res folder beside this program.
        PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
    }
    void SetUp() override {
        // The scale and the monitor are in place before the base set-up runs, so whatever it
        // creates already meets the tested DPI.
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        PanelFixture::SetUp();
        MarketClock::set(std::make_shared<FixedMarketClock>(FixedMarketClock::atLocal(2026, 12, 14, 10, 15, 30)));
        // Configs is one instance for the whole process, so the old texts are kept here and put
        // back in TearDown for the tests that follow.
        savedName = Configs::getInstance().appName;
        savedCopy = Configs::getInstance().copyRight;
        Configs::getInstance().appName = L"Halvane 测试版";
        Configs::getInstance().copyRight = L"Copyright (C) Halvane. All rights reserved.";
    }
    void TearDown() override {
        Configs::getInstance().appName = savedName;
        Configs::getInstance().copyRight = savedCopy;
        PanelFixture::TearDown();
        MarketClock::set(nullptr);
    }
    // Sizes are given for 96 DPI and scaled in whole numbers: 288 x 300 stays as it is at 96 and
    // becomes 432 x 450 at 144.
    SIZE scaled(int w, int h) const { return SIZE{w * int(GetParam()) / 96, h * int(GetParam()) / 96}; }
    // Pending messages are dispatched first so that outstanding paints reach the surface before it
    // is compared. The DPI is part of the picture's name, as in "about-144".
    bool matches(HWND h, const std::string& name) {
        hp->dispatchPending();
        return vxtest::matchesGolden(hp->surface(h), name + "-" + std::to_string(GetParam()), 8);
    }
    void closeWnd() {
        wnd->destroyWnd();
        wnd.reset();
        hp->dispatchPending();
    }
    // The login account outside groups, a disabled one, a multiple group and a
    // ratio group, the member of the first the default selection.
    AccountRef accounts() {
        account("1001", L"")->setMultiple(1);
        account("8001", L"停用")->disable();
        const AccGroupRef multiple = mgr.newAccGroup(L"组1");
        const AccGroupRef ratio = mgr.newAccGroup(L"组2");
        ratio->setMultiple(false);
        const AccountRef member = account("8002", L"张三", multiple);
        member->setMultiple(2);
        account("8003", L"", ratio)->setScale(0.5);
        mgr.setDefSelAccGroup(SelAccGroup(member));
        // Zero-initialised, so the amounts not set below count as 0.
        CTP_677::CThostFtdcTradingAccountField rec{};
        rec.PreBalance = rec.Balance = 1234567.5;
        rec.Available = 1034567.25;
        rec.CloseProfit = -1250;
        std::strcpy(rec.TradingDay, "20261214");
        member->moneyInfo().update(rec, MoneyInfo::Sums{});
        return member;
    }

    std::wstring savedName, savedCopy;
};

TEST_P(PanelsPictureTest, PanelsMatchTheReferences) {
    accounts();
    host<DlgAccounts>(new __NewLife<DlgAccounts>(mgr), scaled(288, 300));
    EXPECT_TRUE(matches(wnd->getHWND(), "accounts-panel"));
    closeWnd();

    host<DlgMoneyHeader>(new __NewLife<DlgMoneyHeader>(mgr), scaled(700, 50));
    EXPECT_TRUE(matches(wnd->getHWND(), "money-header"));
    closeWnd();

    StatusSources sources;
    sources.exchangeOffset = [](int i) { return i == 2 ? -65 : 0; };
    // Only exchange 1 has a status; the others return null, so the picture covers both cases.
    sources.exchangeStatus = [](int32_t e) -> ExchangeTradeStatusPtr {
        if (e != 1) return nullptr;
        auto s = std::make_shared<ExchangeTradeStatus>();
        s->number = 1;
        s->status = '2';
        s->trading = true;
        return s;
    };
    sources.ctpQuoteUp = [] { return true; };
    sources.ownQuoteUp = [] { return false; };
    std::vector<AccountRef> out{mgr.getAccRefByUserID("8001"), mgr.getAccRefByUserID("8003")};
    sources.logoutAccounts = [out] { return out; };
    sources.knownVersion = [] { return Version(1, 0, 0, 2).value; };
    sources.runningVersion = [] { return Version(1, 0, 0, 1).value; };
    StatusBar& bar = *host<StatusBar>(new __NewLife<StatusBar>(sources), scaled(1000, 20));
    EXPECT_TRUE(matches(wnd->getHWND(), "status-bar"));
    // The pointer goes to the middle of the icon's own rectangle, so the hover hits it at either
    // scale.
    const RECT icon = bar.tradeIcon().getRect();
    hp->injectMotion(wnd->getHWND(), POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
    hp->dispatchPending();
    // An assertion that ends the test, since the next line takes the surface of the tip's window.
    ASSERT_TRUE(bar.tradeIcon().tip().isTipShown());
    EXPECT_TRUE(matches(bar.tradeIcon().tip().wnd().getHWND(), "status-trade-tip"));
    closeWnd();

    VXWndUIBase<DlgAbout> about([] { return std::wstring(L"1.0.0.1"); });
    about.wnd().setTitle(DlgAbout::kTitle);
    about.wnd().createDefault(nullptr);
    // The window corrects its outer size until its client area is the box's own.
    app->uiThread().processEvents();
    hp->dispatchPending();
    RECT client{};
    UIPlatform::get().getClientRect(about.wnd().getHWND(), &client);
    EXPECT_EQ(rectWidth(client), about.getSize(0, 0).cx);
    EXPECT_EQ(rectHeight(client), about.getSize(0, 0).cy);
    EXPECT_TRUE(matches(about.wnd().getHWND(), "about"));
    // This window is not the fixture's, so closeWnd() does not cover it.
    about.wnd().destroyWnd();
    hp->dispatchPending();
}

// The generator turns the parameter into the test's suffix, 96dpi or 144dpi.
INSTANTIATE_TEST_SUITE_P(Dpi, PanelsPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
