// The rule manager with its lock on a real X server (Xvfb with openbox): "创建"
// opens the dialog as a second top-level window, a name and a value typed with
// xdotool are confirmed, the rule shows in the list; ticked with the lock on,
// it is still ticked after the manager is rebuilt from its saved layout and the
// rules are read again from the store. Screenshots go to the build tree's
// golden-out folder.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "tests/TradeUI/DlgTrade/Unit/RuleFixture.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

using namespace std::chrono_literals;

class RuleDialogScreen : public vxgui::GuiFixture {
protected:
    static void SetUpTestSuite() { ruleui::useRuleDataFolder(L"screen"); }
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MainThemes::load(theme, "/nonexistent/Themes.json");
        hub().takePending();
        hub().attachUIThread(&app->uiThread());
    }
    void TearDown() override {
        if (!app) return;
        if (mgr) closeManager();
        root.reset();
        const std::vector<OrderRuleRef> all = OrderRules::getInstance().getRules();
        for (const OrderRuleRef& r : all) OrderRules::getInstance().delRule(r);
        hub().stop();
        hub().attachUIThread(nullptr);
        app->uiThread().clearEvents();
        hub().takePending();
        MainThemes::release(theme);
        GuiFixture::TearDown();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }

    // A window holding a lock manager of the three-key panel's kind, shown and placed.
    void openManager() {
        if (!root) root = std::make_unique<VXUIBase>();
        wnd = std::make_unique<VXWnd>(L"rule manager", 1u, root.get());
        mgr = root->addNewChild<DlgLockRuleManagerT<0>>(root.get());
        wnd->show(nullptr, RECT{200, 200, 200 + 420, 200 + 260}, 0);
        ASSERT_TRUE(pumpUntil([&] { return wnd->getHWND() && placed(wnd->getHWND()); }));
        RECT client{};
        UIPlatform::get().getClientRect(wnd->getHWND(), &client);
        root->setRect(client);
        mgr->setRect(client);
        pumpFor(100ms);
        // The window takes clicks once the window manager has activated it.
        ASSERT_TRUE(giveKeyboard(wnd->getHWND(), centre(mgr->list()), "rule manager"));
    }
    void closeManager() {
        wnd->destroyWnd();
        pumpFor(50ms);
        root->removeChild(mgr, true);
        mgr->releaseLife();
        mgr = nullptr;
        wnd.reset();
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
    static void shot(VXWnd& w, const std::string& name) {
        RECT r{};
        UIPlatform::get().getWindowRect(w.getHWND(), &r);
        if (GdkPixbuf* s = screenshot(r.left, r.top, rectWidth(r), rectHeight(r))) {
            const std::string out = std::string(VX_GOLDEN_OUT) + "/" + name + ".png";
            gdk_pixbuf_save(s, out.c_str(), "png", nullptr, nullptr);
            g_object_unref(s);
        }
    }

    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<VXUIBase> root;  // made once the theme is current
    std::unique_ptr<VXWnd> wnd;
    DlgLockRuleManagerT<0>* mgr = nullptr;
};

TEST_F(RuleDialogScreen, CreatedRuleTickedWithTheLockSurvivesARebuild) {
    openManager();
    ASSERT_NE(mgr, nullptr);
    DlgSetOrderRuleStrategyBase& dlg = mgr->list().dialog();
    VXWnd& dlgWnd = mgr->list().dialogWnd();
    const auto dialogShown = [&] { return dlgWnd.getHWND() && UIPlatform::get().isWindowVisible(dlgWnd.getHWND()); };
    ASSERT_TRUE(runWhilePumping(click(centre(*mgr->addButton())), dialogShown) == 0 && dialogShown())
        << "no dialog window after a click on 创建";
    ASSERT_TRUE(pumpUntil([&] { return placed(dlgWnd.getHWND()); }));
    EXPECT_NE(dlgWnd.getHWND(), wnd->getHWND());
    EXPECT_EQ(dlgWnd.getTitle(), L"辅助条件设置");

    // A name and a lot size typed as a user does.
    ASSERT_TRUE(giveKeyboard(dlgWnd.getHWND(), centre(dlg.nameEdit()), "辅助条件设置"));
    ASSERT_TRUE(runWhilePumping(click(centre(dlg.nameEdit())), [&] { return dlg.nameEdit().isFocus(); }) == 0);
    runWhilePumping("timeout 10 xdotool type --delay 30 Alpha", [&] { return dlg.nameEdit().getText() == L"Alpha"; });
    ASSERT_EQ(dlg.nameEdit().getText(), L"Alpha");
    auto& form = dynamic_cast<DlgSplitOrder&>(*dlg.shownForm());
    VXEditNumeric& lots = form.fixedEdit().edit();
    runWhilePumping(click(centre(lots)), [&] { return lots.isFocus(); });
    runWhilePumping("timeout 10 xdotool key ctrl+a", [&] { return lots.hasSelection(); });
    runWhilePumping("timeout 10 xdotool type 4", [&] { return lots.getText() == L"4"; });
    ASSERT_EQ(lots.getText(), L"4");
    pumpFor(200ms);
    shot(dlgWnd, "rule-dialog-screen");

    ASSERT_TRUE(runWhilePumping(click(centre(dlg.confirmButton())),
                                [&] { return OrderRules::getInstance().findRule(L"Alpha") != nullptr; }) == 0);
    const OrderRuleRef made = OrderRules::getInstance().findRule(L"Alpha");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*made).a, 4u);
    ASSERT_TRUE(pumpUntil([&] { return !UIPlatform::get().isWindowVisible(dlgWnd.getHWND()); }));
    ASSERT_TRUE(pumpUntil([&] { return mgr->list().getRowCount() == 1; }));

    // Ticked by its box, then the lock.
    RECT row{};
    mgr->list().getRowRect(0, row);
    const RECT box = mgr->list().checkBoxRect(mgr->list().getRowContentRect(row));
    const RECT screenBox = mgr->mapWndToScreen(box);
    runWhilePumping(click({(screenBox.left + screenBox.right) / 2, (screenBox.top + screenBox.bottom) / 2}),
                    [&] { return mgr->list().getRulesChecked().size() == 1; });
    ASSERT_EQ(mgr->list().getRulesChecked(), std::vector<OrderRuleRef>{made});
    runWhilePumping(click(centre(mgr->lockBox())), [&] { return mgr->isLocked(); });
    ASSERT_TRUE(mgr->isLocked());
    pumpFor(200ms);
    shot(*wnd, "rule-manager-screen");

    JDocMut out;
    out.create();
    mgr->saveLayout(out);
    const std::string layout = JsonText(out).text();
    closeManager();
    LocalData::getInstance().saveAll();
    OrderRules::getInstance().load();

    openManager();
    JDoc doc(layout.data(), layout.size());
    mgr->loadLayout(JObj(doc.root()));
    const OrderRuleRef reloaded = OrderRules::getInstance().findRule(L"Alpha");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(mgr->list().getRulesChecked(), std::vector<OrderRuleRef>{reloaded});
    EXPECT_TRUE(mgr->isLocked());
    pumpFor(200ms);
    shot(*wnd, "rule-manager-rebuilt-screen");
}

}  // namespace
