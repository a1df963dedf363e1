// The three-key panel on a real X server (Xvfb with openbox) against the
// in-process simulated broker: "条件单" clicked with xdotool opens the
// condition-order editor as a modal window, a trigger price typed into it and
// 确定 clicked leave one running rule in the registry, and the broker gets the
// rule's order once the pushed last price crosses the trigger. While the
// editor's loop runs, a driver thread works the X side and reads the
// editor's state through events posted to the UI thread. Screenshots:
// $VX_SCREEN_OUT/condition-editor-typed.png and condition-panel-sent.png
// (default: condition-screens beside the test program).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgTrade/DlgCondition.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgTrade/PushedLast.h"
#include "tests/TradeUI/DlgTrade/gui/PanelScreenSim.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;
using X = PanelScreenX;

class ConditionPanelScreen : public PanelScreenSim {
protected:
    ConditionPanelScreen() : PanelScreenSim("condition-screens") {}
    void SetUp() override {
        PanelScreenSim::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        emptyConditionRules();
    }
    void TearDown() override {
        if (driver.joinable()) driver.join();
        for (const ConditionRuleRef& r : ConditionRules::getInstance().getRules())
            if (r->getState() == ConditionRule::kRunning) r->pause(3);
        emptyConditionRules();
        PanelScreenSim::TearDown();
    }

    // The editor whose window shows now; on the UI thread.
    static DlgCondition* shownEditor() {
        for (VXWnd* w : VXAppBase::getApp()->uiThread().wnds())
            if (auto* dlg = dynamic_cast<DlgCondition*>(w->getRoot()))
                if (w->getHWND() && UIPlatform::get().isWindowVisible(w->getHWND())) return dlg;
        return nullptr;
    }
    // "mousemove --window W x y click 1" at the centre of a view of the
    // shown editor, the point read on the UI thread.
    template <class View>
    static bool clickInEditor(const std::string& wnd, View view) {
        const auto at = X::onUI([view]() -> std::optional<POINT> {
            DlgCondition* dlg = shownEditor();
            if (!dlg) return std::nullopt;
            const RECT r = view(*dlg).getRect();
            return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        });
        if (!at || !*at) return false;
        // From elsewhere first: a pointer already there would report no move.
        return std::system(("timeout 10 xdotool mousemove 0 0 mousemove --window " + wnd + " --sync " +
                            std::to_string((*at)->x) + " " + std::to_string((*at)->y) + " click 1")
                               .c_str()) == 0;
    }

    struct Seen {
        std::string title;
        std::wstring typed;
        bool keyboard = false, shot = false;
    };
    // In the editor that opens: the trigger edit clicked until it holds the
    // keyboard, 3505 typed, a screenshot, 确定 clicked. True once the editor
    // closed.
    bool driveEditor(Seen& seen) {
        const std::string w =
            X::commandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^条件单设置 - ' | head -n 1");
        if (w.empty() || !X::untilOnUI([] { return shownEditor() != nullptr; })) return false;
        seen.title = X::commandOutput("xdotool getwindowname " + w);
        // The keyboard must be in the trigger edit before a key goes out: a
        // click the window manager lost under load is followed by activation.
        auto inTrigger = [] {
            DlgCondition* dlg = shownEditor();
            return dlg && dlg->triggerPriceEdit().edit().isFocus() && X::keyboardIsOn(dlg->getWnd()->getHWND());
        };
        auto trigger = [](DlgCondition& dlg) -> VXUIBase& { return dlg.triggerPriceEdit().edit(); };
        for (int attempt = 0; attempt < 3 && !seen.keyboard; ++attempt) {
            if (attempt > 0) X::commandOutput("timeout 10 xdotool windowactivate --sync " + w);
            clickInEditor(w, trigger);
            seen.keyboard = X::untilOnUI(inTrigger, 5s);
        }
        if (!seen.keyboard) return false;
        X::commandOutput("timeout 10 xdotool type --delay 40 3505");
        auto typed = [] {
            DlgCondition* dlg = shownEditor();
            return dlg ? dlg->triggerPriceEdit().edit().getText() : std::wstring();
        };
        X::untilOnUI([typed] { return typed() == L"3505"; });
        seen.typed = X::onUI(typed).value_or(L"");
        seen.shot = X::onUI([this] {
                        DlgCondition* dlg = shownEditor();
                        RECT r{};
                        if (!dlg || !UIPlatform::get().getWindowRect(dlg->getWnd()->getHWND(), &r)) return false;
                        return saveScreen("condition-editor-typed", r.left, r.top, rectWidth(r), rectHeight(r));
                    }).value_or(false);
        clickInEditor(w, [](DlgCondition& dlg) -> VXUIBase& { return dlg.okButton(); });
        return X::untilOnUI([] { return shownEditor() == nullptr; });
    }

    std::thread driver;
};

TEST_F(ConditionPanelScreen, TypedTriggerMakesARunningRuleThatSendsOnTheQuote) {
    auto a = ready(2, "u1");
    makeTradable();
    DlgTradeThree frame;
    VXWnd wnd(L"三键下单", 0u, &frame);
    // Low enough on the screen that the editor, centred on it, shows whole.
    ASSERT_NO_FATAL_FAILURE(showFrame(wnd, frame, RECT{60, 300, 960, 680}));
    chooseRb2410(frame, a);
    ASSERT_TRUE(frame.isTradable());
    DlgSubTradeThree& form = frame.subPanel();
    form.volumeEdit().setInt(3);
    form.priceCombo().setTypedPrice(3510);
    ASSERT_FALSE(form.conditionButton().isDisabled());
    const RECT button = form.conditionButton().getRect();
    pushLastPrice(key("rb2410"), 3500);

    // The X side: the button, then the editor.
    auto seen = std::make_shared<Seen>();
    std::atomic<bool> driven{false};
    driver = std::thread([this, seen, button, &driven] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = true; }
        } done{driven};
        X::commandOutput("timeout 30 xdotool search --sync --onlyvisible --name '^三键下单$' mousemove --window %1 " +
           std::to_string((button.left + button.right) / 2) + " " + std::to_string((button.top + button.bottom) / 2) +
           " click 1");
        if (!driveEditor(*seen))
            // A failed step must not leave the test inside the editor's loop.
            X::onUI([] {
                if (DlgCondition* dlg = shownEditor()) dlg->getWnd()->closeWnd(DlgResult::Dismiss);
                return true;
            });
    });
    // The click runs the editor's loop inside this pump until the editor
    // closes; the driver's questions are answered from either loop.
    EXPECT_TRUE(pumpUntil([&] { return driven.load(); }, 120s));
    driver.join();

    EXPECT_EQ(seen->title, to_utf8String(L"条件单设置 - " + a->getShowName()));
    EXPECT_TRUE(seen->keyboard) << "the trigger edit never held the keyboard";
    EXPECT_EQ(seen->typed, L"3505");
    EXPECT_TRUE(seen->shot);
    const std::vector<ConditionRuleRef> rules = ConditionRules::getInstance().getRules();
    ASSERT_EQ(rules.size(), 1u);
    const ConditionRuleRef rule = rules[0];
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    EXPECT_EQ(rule->triggerType, ConditionRule::kTriggerPrice);
    EXPECT_EQ(rule->compareType, ConditionRule::kGreaterEqual);
    EXPECT_EQ(rule->triggerPrice, 3505);
    EXPECT_EQ(rule->volume, 3u);
    EXPECT_EQ(rule->price, 3510);

    const size_t before = brokerOrders();
    pushLastPrice(key("rb2410"), 3504);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning) << "below the trigger";
    pushLastPrice(key("rb2410"), 3506);
    ASSERT_TRUE(pumpUntil([&] { return brokerOrders() == before + 1; }, 20s)) << "the broker got no order";
    const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
    EXPECT_STREQ(sent.InstrumentID, "rb2410");
    EXPECT_EQ(sent.Direction, '0');
    EXPECT_EQ(sent.CombOffsetFlag[0], '0');
    EXPECT_EQ(sent.VolumeTotalOriginal, 3);
    EXPECT_EQ(sent.LimitPrice, 3510);
    EXPECT_TRUE(pumpUntil([&] { return rule->getState() == ConditionRule::kStopped; }));
    // Filled against the book's ask: the panel's position line shows the 3 lots.
    const PosKey longRb(key("rb2410"), DirectionType::Buy, HedgeType::Speculation);
    EXPECT_TRUE(pumpUntil([&] { return selPosVolume(SelAccGroup(a), longRb) == 3; }));
    pumpUntil([] { return false; }, 300ms);  // the panel's repaint reaches the screen
    EXPECT_TRUE(saveScreen("condition-panel-sent"));

    logOutPanel(frame, a);
    wnd.destroyWnd();
}

}  // namespace
}  // namespace vxtest
