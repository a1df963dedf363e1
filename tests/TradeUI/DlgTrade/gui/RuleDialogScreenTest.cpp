// The three-key panel's rule manager with its lock on a real X server (Xvfb
// with openbox), the panel against the in-process simulated broker: "创建"
// opens the dialog as a second top-level window, a name and a lot size typed
// with xdotool are confirmed and the rule shows in the panel's list; ticked,
// with the lock on, it rides on the order "买" sends (the broker gets the
// parts) and stays ticked after it, and after the panel is rebuilt from its
// saved layout and the rules are read again from the store. Screenshots:
// $VX_SCREEN_OUT/rule-*.png (default: rule-screens beside the test program).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "tests/TradeUI/DlgTrade/RuleFixture.h"
#include "tests/TradeUI/DlgTrade/gui/PanelScreenSim.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;
using X = PanelScreenX;

class RuleDialogScreen : public PanelScreenSim {
protected:
    // "买" sends at once, without the confirmation box.
    RuleDialogScreen() : PanelScreenSim("rule-screens", R"({"t7":false})") {}
    static void SetUpTestSuite() { ruleui::useRuleDataFolder(L"screen"); }
    void SetUp() override {
        PanelScreenSim::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A new split rule waits for each part's fill before the next: the
        // ask holds the whole order.
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 20}}, 3800, 3200);
        // The lists hear of a new rule (1039) through the hub.
        hub().takePending();
        hub().attachUIThread(&ui->uiThread());
    }
    void TearDown() override {
        panelWnd.reset();
        frame = nullptr;
        if (ui) {
            hub().stop();
            hub().attachUIThread(nullptr);
            ui->uiThread().clearEvents();
            hub().takePending();
        }
        const std::vector<OrderRuleRef> all = OrderRules::getInstance().getRules();
        for (const OrderRuleRef& r : all) OrderRules::getInstance().delRule(r);
        PanelScreenSim::TearDown();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }

    // The three-key panel on the account with rb2410, shown, framed by the
    // window manager and active.
    void openPanel(const std::shared_ptr<Account>& a) {
        frame = new __NewLife<DlgTradeThree>();
        panelWnd = std::make_unique<VXWnd>(L"三键下单", 0u, frame);
        // Low enough on the screen that the dialog, centred on it, shows whole.
        ASSERT_NO_FATAL_FAILURE(showFrame(*panelWnd, *frame, RECT{60, 300, 960, 680}));
        ASSERT_TRUE(pumpUntil([&] { return X::placed(panelWnd->getHWND()); }));
        chooseRb2410(*frame, a);
        // The window takes clicks once the window manager has activated it.
        ASSERT_TRUE(X::giveKeyboard(panelWnd->getHWND(), centre(frame->ruleManager().list()), "三键下单"));
    }
    // The screen point at the centre of a view.
    static POINT centre(VXUIBase& v) {
        const RECT r = v.mapWndToScreen(v.getRect());
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static std::string click(POINT p) {
        return "timeout 10 xdotool mousemove 0 0 mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
               " click 1";
    }
    // The window's rectangle of the screen as a picture.
    bool shot(VXWnd& w, const std::string& name) {
        pumpUntil([] { return false; }, 200ms);  // the last repaint reaches the screen
        RECT r{};
        UIPlatform::get().getWindowRect(w.getHWND(), &r);
        return saveScreen(name, r.left, r.top, rectWidth(r), rectHeight(r));
    }

    DlgTradeThree* frame = nullptr;  // owned by panelWnd
    std::unique_ptr<VXWnd> panelWnd;
};

TEST_F(RuleDialogScreen, RuleMadeInThePanelRidesOnItsOrderAndStaysTickedWithTheLock) {
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_NO_FATAL_FAILURE(openPanel(a));
    ASSERT_TRUE(frame->isTradable());
    DlgLockRuleManagerT<0>& mgr = frame->ruleManager();
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    VXWnd& dlgWnd = mgr.list().dialogWnd();
    const auto dialogShown = [&] { return dlgWnd.getHWND() && UIPlatform::get().isWindowVisible(dlgWnd.getHWND()); };
    ASSERT_TRUE(X::runPumpingQueue(click(centre(*mgr.addButton())), dialogShown) == 0 && dialogShown())
        << "no dialog window after a click on 创建";
    ASSERT_TRUE(pumpUntil([&] { return X::placed(dlgWnd.getHWND()); }));
    EXPECT_NE(dlgWnd.getHWND(), panelWnd->getHWND());
    EXPECT_EQ(dlgWnd.getTitle(), L"辅助条件设置");

    // A name and a lot size typed as a user does.
    ASSERT_TRUE(X::giveKeyboard(dlgWnd.getHWND(), centre(dlg.nameEdit()), "辅助条件设置"));
    ASSERT_TRUE(X::runPumpingQueue(click(centre(dlg.nameEdit())), [&] { return dlg.nameEdit().isFocus(); }) == 0);
    X::runPumpingQueue("timeout 10 xdotool type --delay 30 Alpha", [&] { return dlg.nameEdit().getText() == L"Alpha"; });
    ASSERT_EQ(dlg.nameEdit().getText(), L"Alpha");
    auto& form = dynamic_cast<DlgSplitOrder&>(*dlg.shownForm());
    VXEditNumeric& lots = form.fixedEdit().edit();
    X::runPumpingQueue(click(centre(lots)), [&] { return lots.isFocus(); });
    X::runPumpingQueue("timeout 10 xdotool key ctrl+a", [&] { return lots.hasSelection(); });
    X::runPumpingQueue("timeout 10 xdotool type 4", [&] { return lots.getText() == L"4"; });
    ASSERT_EQ(lots.getText(), L"4");
    EXPECT_TRUE(shot(dlgWnd, "rule-dialog"));

    X::runPumpingQueue(click(centre(dlg.confirmButton())),
                       [&] { return OrderRules::getInstance().findRule(L"Alpha") != nullptr; });
    const OrderRuleRef made = OrderRules::getInstance().findRule(L"Alpha");
    ASSERT_NE(made, nullptr) << "确定 made no rule";
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*made).a, 4u);
    ASSERT_TRUE(pumpUntil([&] { return !UIPlatform::get().isWindowVisible(dlgWnd.getHWND()); }));
    ASSERT_TRUE(pumpUntil([&] { return mgr.list().getRowCount() == 1; })) << "the panel's list does not show it";

    // Ticked by its box, then the lock. A row spans the rows' area; getRowRect
    // gives only its top and bottom.
    RECT row = mgr.list().getRowsRect();
    mgr.list().getRowRect(0, row);
    const RECT box = mgr.mapWndToScreen(mgr.list().checkBoxRect(mgr.list().getRowContentRect(row)));
    X::runPumpingQueue(click({(box.left + box.right) / 2, (box.top + box.bottom) / 2}),
                       [&] { return mgr.list().getRulesChecked().size() == 1; });
    ASSERT_EQ(mgr.list().getRulesChecked(), std::vector<OrderRuleRef>{made});
    X::runPumpingQueue(click(centre(mgr.lockBox())), [&] { return mgr.isLocked(); });
    ASSERT_TRUE(mgr.isLocked());

    // 10 lots bought by a click on "买": the rule's 4-lot parts reach the
    // broker (without it the order goes whole), and the tick stays.
    DlgSubTradeThree& order = frame->subPanel();
    order.volumeEdit().setInt(10);
    order.priceCombo().setTypedPrice(3500);
    const size_t before = brokerOrders();
    const auto parts = [&] {
        std::vector<int> out;
        const auto all = front.broker().orders();
        for (size_t i = before; i < all.size(); ++i) out.push_back(all[i].VolumeTotalOriginal);
        return out;
    };
    X::runPumpingQueue(click(centre(order.buyButton())), [&] { return parts().size() == 3; });
    ASSERT_TRUE(pumpUntil([&] { return parts().size() >= 3; })) << parts().size() << " parts at the broker";
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(parts(), (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(frame->getRulesChecked(), std::vector<OrderRuleRef>{made}) << "the lock keeps the tick";
    EXPECT_TRUE(mgr.isLocked());
    EXPECT_TRUE(shot(*panelWnd, "rule-panel-ordered"));

    // The panel again from its saved layout, over the rules read back from
    // the store.
    JDocMut out;
    out.create();
    frame->saveLayout(out);
    const std::string layout = JsonText(out).text();
    panelWnd.reset();
    frame = nullptr;
    LocalData::getInstance().saveAll();
    OrderRules::getInstance().load();
    ASSERT_NO_FATAL_FAILURE(openPanel(a));
    JDoc doc(layout.data(), layout.size());
    frame->loadLayout(JObj(doc.root()));
    const OrderRuleRef reloaded = OrderRules::getInstance().findRule(L"Alpha");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(frame->getRulesChecked(), std::vector<OrderRuleRef>{reloaded});
    EXPECT_TRUE(frame->ruleManager().isLocked());
    EXPECT_TRUE(shot(*panelWnd, "rule-panel-rebuilt"));

    logOutPanel(*frame, a);
}

}  // namespace
}  // namespace vxtest
