// The spread quote panel (2010) and the spread order panel (2011) in one
// window group on a real X server (Xvfb with openbox), against the in-process
// simulated broker, driven with xdotool: a click on a spread's row in the
// quote panel selects that spread in the order panel; the pinyin initials of
// the other spread typed into the order panel's spread combo pick it (and the
// quote panel follows); a click on "买多" puts one order a leg at the broker.
// The screens are saved as $VX_SCREEN_OUT/spread-panels-*.png (default:
// spread-screens beside the test program).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "Account/e2e/ArbSimFixture.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/GtkPlatform.h"
#include "QuoteUI/DlgReportQuoteArbitrage.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgTradeArbitrage.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/TradeUI/DlgTrade/gui/SimScreen.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;

using X = SimScreen;

class SpreadPanelsScreen : public ArbSimTest {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        ArbSimTest::SetUp();
        ASSERT_TRUE(X::openScreen(ui, theme));
        // The group's selection travels as the hub's deliveries on the UI thread.
        CompanyMsgCenter::getInstance().takePending();
        CompanyMsgCenter::getInstance().attachUIThread(&ui->uiThread());
        if (!PathConfig::getInstance().hasAccount()) ASSERT_TRUE(PathConfig::getInstance().setAccount(L"spreads"));
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":{"t16":false}})";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
        TradeQuotes::useQuotation();
        Blocks& blocks = Blocks::getInstance();
        if (!blocks.getUserBlock()) blocks.loadCustomBlocks();
        mine = std::dynamic_pointer_cast<BlockCustomBase>(blocks.findBlock(L"U_1"));
        ASSERT_NE(mine, nullptr) << "no spread list 我的套利";
        mine->clearCodes();
        const char* out = std::getenv("VX_SCREEN_OUT");
        shots = out ? std::filesystem::path(out) : std::filesystem::current_path() / "spread-screens";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        if (mine) mine->clearCodes();
        order = nullptr;
        order2011.reset();
        quotes.reset();
        TradeQuotes::setLookup(nullptr);
        CompanyMsgCenter::getInstance().stop();
        CompanyMsgCenter::getInstance().attachUIThread(nullptr);
        X::closeScreen(ui, theme);
        ArbSimTest::TearDown();
    }
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        return X::pumpUntil(done, limit);
    }
    // xdotool in the window of that title, at a point of its client area.
    static std::string at(const char* title, const RECT& r) {
        return "timeout 30 xdotool search --sync --onlyvisible --name '^" + std::string(title) +
               "$' mousemove --window %1 " + std::to_string((r.left + r.right) / 2) + " " +
               std::to_string((r.top + r.bottom) / 2);
    }
    bool saveScreen(const std::string& name) { return X::saveScreen(shots, name); }
    bool selects(const std::shared_ptr<ArbCodeInfo>& spread) const {
        return order && CodeKey::isSameCode(order->getSelItemKey().code, spread->getCodeKey()) &&
               order->subPanel().arbCombo().edit().getText() == spread->getName();
    }

    std::unique_ptr<VXAppBase> ui;
    std::unique_ptr<MainThemes> theme;
    TempDir settingsDir;
    std::filesystem::path shots;
    std::shared_ptr<BlockCustomBase> mine;
    DlgTradeArbitrage* order = nullptr;  // owned by its window
    std::unique_ptr<VXWnd> quotes, order2011;
};

TEST_F(SpreadPanelsScreen, QuoteRowSelectsPinyinPicksAndBuyReachesTheBroker) {
    auto a = logIn(2, "u1");
    auto b = logIn(3, "u2");
    pushLegQuote("m2409", 3010, 3010);
    pushLegQuote("m2501", 3000, 3000);
    // The legs' variety in continuous trading: out of hours the gate stops a spread.
    front.pushInstrumentStatus("DCE", "m", '2');
    ASSERT_TRUE(eventually([&] {
        auto known = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(key("m"));
        return known && known->status == '2';
    }));
    const std::shared_ptr<ArbCodeInfo> near = addSpread(*a, *b);  // 豆粕价差, "DPJC"
    const std::shared_ptr<ArbCodeInfo> far = arbtest::registerSpread(
        L"远近价差", {{key("m2501"), b->getAccountID()}, {key("m2409"), a->getAccountID()}}, L"A-B");
    mine->addCodeList({far->getCodeKey(), near->getCodeKey()});

    auto* sheetPanel = new __NewLife<DlgReportQuoteArbitrage>();
    quotes = std::make_unique<VXWnd>(L"套利行情", 0u, sheetPanel);
    quotes->show(nullptr, RECT{20, 20, 620, 300}, 0);
    sheetPanel->setRect({0, 0, 600, 280});
    order = new __NewLife<DlgTradeArbitrage>();
    order2011 = std::make_unique<VXWnd>(L"套利下单", 0u, order);
    order2011->show(nullptr, RECT{20, 340, 940, 720}, 0);
    order->setRect({0, 0, 920, 380});
    order->setGroupSelAccGroup(SelAccGroup(a));
    DlgSheetBlock& sheet = sheetPanel->sheet();
    ASSERT_TRUE(pumpUntil([&] { return sheet.getRowCount() == 2; })) << "the list never showed its spreads";

    // A click on the far spread's row: the order panel follows the group.
    RECT row{};
    sheet.getRowRect(0, row);
    X::runPumpingQueue(at("套利行情", row) + " click 1", [&] { return selects(far); }, 30s);
    ASSERT_TRUE(pumpUntil([&] { return selects(far); })) << "the order panel did not take the clicked spread";

    // "dp", the initials of 豆粕价差, typed into the spread combo; the one row
    // left is taken with Down and Return.
    DlgSubTradeArbitrage& form = order->subPanel();
    const HWND h = order2011->getHWND();
    X::runPumpingQueue(at("套利下单", form.arbCombo().edit().getRect()) + " click 1",
                       [&] { return form.arbCombo().edit().isFocus() && X::keyboardIsOn(h); }, 30s);
    ASSERT_TRUE(pumpUntil([&] { return form.arbCombo().edit().isFocus() && X::keyboardIsOn(h); }))
        << "the spread combo never got the keyboard";
    X::runPumpingQueue("timeout 10 xdotool key --delay 30 ctrl+a", [&] { return form.arbCombo().edit().hasSelection(); });
    X::runPumpingQueue("timeout 10 xdotool type --delay 30 dp",
                       [&] { return form.arbCombo().dropList().getRowCount() == 1; });
    ASSERT_TRUE(pumpUntil([&] { return form.arbCombo().dropList().getRowCount() == 1; }))
        << "typed: " << to_utf8String(form.arbCombo().edit().getText());
    X::runPumpingQueue("timeout 10 xdotool key --delay 30 Down Return", [&] { return selects(near); });
    ASSERT_TRUE(pumpUntil([&] { return selects(near); })) << "the initials did not pick 豆粕价差";
    EXPECT_TRUE(pumpUntil([&] { return sheet.getSelectedRow() == 1; })) << "the quote panel follows the pick";
    EXPECT_TRUE(saveScreen("spread-panels-picked"));

    // "买多" at the counter price: the engine sends leg A to u1 and leg B to u2.
    ASSERT_TRUE(pumpUntil([&] { return !form.buyOpenButton().isDisabled(); }));
    const size_t before = front.broker().orders().size();
    const auto legsAtBroker = [&] {
        const auto orders = front.broker().orders();
        if (orders.size() != before + 2) return false;
        for (size_t i = before; i < orders.size(); ++i) {
            const std::string who = orders[i].InvestorID, what = orders[i].InstrumentID;
            if (!((who == "u1" && what == "m2409") || (who == "u2" && what == "m2501"))) return false;
        }
        return true;
    };
    X::runPumpingQueue(at("套利下单", form.buyOpenButton().getRect()) + " click 1", legsAtBroker, 30s);
    ASSERT_TRUE(pumpUntil(legsAtBroker)) << "the click on 买多 put no legs at the broker";
    EXPECT_TRUE(saveScreen("spread-panels-ordered"));

    order->setGroupSelAccGroup(SelAccGroup());
    for (const auto& acc : {a, b}) {
        acc->stop();
        EXPECT_TRUE(eventually([&] { return !acc->isLogined(); }));
        acc->clearOrders();
    }
    order2011->destroyWnd();
    quotes->destroyWnd();
    order = nullptr;
}

}  // namespace
}  // namespace vxtest
