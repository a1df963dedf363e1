// Pictures of the rule manager (compact and normal, with the lock box) and of
// the create dialog on each form, at 96 and 144 DPI, against
// tests/TradeUI/DlgTrade/golden (VX_UPDATE_GOLDEN=1 rewrites them).

#include <algorithm>
#include <string>
#include <vector>
#include <tuple>

#include "TradeUI/DlgTrade/DlgOrderStrategy.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "VXCtrl/VXWnd.h"
#include "tests/TradeUI/DlgTrade/RuleFixture.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace ruleui {
namespace {

// Renders rule windows through the platform object hp and compares the painted surfaces with
// stored pictures. Each test sets the DPI, saves its rules, puts one control under a root, shows
// the window, sizes both, brings the control into the wanted state and ends in expectPicture,
// which paints, compares and tears the window down. The DPI has to be set before the window is
// shown, since the window's size is worked out from it.
class RulePictureTest : public RuleFixture {
protected:
    // Gives the system and the only monitor the same DPI, so the window meets one value wherever
    // it stands. The theme is loaded again afterwards so that nothing loaded under the earlier DPI
    // stays in use.
    void useDpi(uint32_t dpi) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        MainThemes::release(theme);
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    // Paints the window's root and compares it.
    void expectPicture(VXWnd& wnd, VXUIBase& root, const std::string& name) {
        root.repaint();
        hp->dispatchPending();
        // An EXPECT, so a picture that differs still reaches the destroy below; the second
        // dispatch then handles what the destroy queued while wnd and root are still alive.
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), name, 8));
        wnd.destroyWnd();
        hp->dispatchPending();
    }
};

class ManagerPictureTest : public RulePictureTest, public ::testing::WithParamInterface<std::tuple<uint32_t, bool>> {};

// The three-key panel's manager with a ticked split and pursue rule, the lock
// on, and the fourth row selected.
TEST_P(ManagerPictureTest, MatchesTheReference) {
    const auto [dpi, compact] = GetParam();
    useDpi(dpi);
    const auto a = split(L"固定拆单", 5);
    split(L"大单拆分", 20);
    const auto p = pursue(L"追三次");
    addRule(std::make_shared<OrderRuleSPL>(L"止损五跳", 0, PriceType::Counter, 5, PriceType::LimitBoard, 2));
    VXUIBase root;
    VXWnd wnd(L"rules", 0u, &root);
    auto* mgr = root.addNewChild<DlgLockRuleManagerT<0>>(&root);
    // Sizes here are pixels: at 144 DPI the width is 420 * 144 / 96 = 630 and the height 330.
    wnd.show(nullptr, RECT{100, 100, 100 + 420 * static_cast<int>(dpi) / 96, 100 + 220 * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    mgr->setCompact(compact);
    root.setRect({0, 0, static_cast<int>(420 * s), static_cast<int>(220 * s)});
    mgr->setRect({0, 0, static_cast<int>(420 * s), static_cast<int>(220 * s)});
    // Rows follow the order in which the rules were added: 0 is the first split, 2 the pursue rule
    // and 3 the rule added last.
    mgr->list().onCheckClicked(0);
    mgr->list().onCheckClicked(2);
    mgr->list().setSelectedRow(3);
    mgr->lockBox().setChecked(true);
    expectPicture(wnd, root, std::string("rule-manager-") + (compact ? "compact-" : "normal-") + std::to_string(dpi));
    (void)a, (void)p;
}

INSTANTIATE_TEST_SUITE_P(Dpi, ManagerPictureTest,
                         ::testing::Combine(::testing::Values(96u, 144u), ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "dpi" +
                                    (std::get<1>(info.param) ? "Compact" : "Normal");
                         });

class DialogPictureTest : public RulePictureTest, public ::testing::WithParamInterface<std::tuple<uint32_t, uint32_t>> {};

// The create dialog on each form, every type offered; the split form with a
// saved name taken, so the placeholder carries a number.
TEST_P(DialogPictureTest, MatchesTheReference) {
    const auto [dpi, type] = GetParam();
    useDpi(dpi);
    split(L"固定拆单");
    VXUIBase root;
    VXWnd wnd(L"dialog", 0u, &root);
    auto* dlg = root.addNewChild<DlgSetOrderRuleStrategyBase>(nullptr, std::vector<uint32_t>{1, 2, 3, 4, 5, 101});
    wnd.show(nullptr, RECT{100, 100, 100 + 650 * static_cast<int>(dpi) / 96, 100 + 400 * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    // Root and dialog take the size the dialog itself reports, not the 650 by 400 of the window
    // around them.
    const SIZE size = dlg->getSize(0, 0);
    root.setRect({0, 0, size.cx, size.cy});
    dlg->setRect({0, 0, size.cx, size.cy});
    dlg->show(nullptr);
    const auto& types = dlg->types();
    const size_t row = static_cast<size_t>(std::find(types.begin(), types.end(), type) - types.begin());
    // A type at row 0 sends no selection change, so its picture shows the form as show() left it.
    if (row != 0) ASSERT_TRUE(dlg->onListViewRowSelectChanging(static_cast<int32_t>(row)));
    expectPicture(wnd, root, "rule-dialog-" + std::to_string(type) + "-" + std::to_string(dpi));
}

// Two DPIs and six types make twelve tests; 144dpi_type101 compares with rule-dialog-101-144.
INSTANTIATE_TEST_SUITE_P(Forms, DialogPictureTest,
                         ::testing::Combine(::testing::Values(96u, 144u), ::testing::Values(1u, 2u, 3u, 4u, 5u, 101u)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "dpi_type" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace ruleui
