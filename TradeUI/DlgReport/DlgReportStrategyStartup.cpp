/*
 * Finds out what an earlier run left behind and shows the modal page on which the user runs or
 * deletes it. The load step reads the stored items and tells whether there is something to decide;
 * the run step builds the view, puts the window around it and waits. A button first acts on the
 * grid and then closes the window, which ends the wait and hands the result back.
 */
#include "TradeUI/DlgReport/DlgReportStrategyStartup.h"

#include <initializer_list>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WndMsg.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kMargin = 8, kButtonW = 108, kButtonH = 20;

}  // namespace

DlgReportStrategyStartup::DlgReportStrategyStartup() {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_run.setButtonStyle(&theme->primaryButton);
        m_deleteAll.setButtonStyle(&theme->whiteButton);
    }
    m_run.setText(L"运行");
    m_deleteAll.setText(L"全部删除");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_grid, &m_deleteAll, &m_run}) addChild(child);
}

void DlgReportStrategyStartup::onButtonClicked(VXButtonView* button) {
    if (button == &m_run) m_grid.run();
    else if (button == &m_deleteAll) m_grid.deleteAll();
    else return;
    if (VXWnd* wnd = getWnd()) wnd->closeWnd(DlgResult::Yes);
}

void DlgReportStrategyStartup::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    auto X = [&](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
    auto Y = [&](int v) { return static_cast<int>(static_cast<float>(v) * sy); };
    // The layout works up from the bottom edge: at scale 1 with a bottom of 600 the buttons start
    // at 572 and the grid ends at 564. Each size is scaled and cut to an integer on its own, so at
    // 1.25 the margin is 10 and the button 135 by 25.
    const int buttonTop = r.bottom - Y(kMargin) - Y(kButtonH);
    m_deleteAll.setRect(RECT{r.left + X(kMargin), buttonTop, r.left + X(kMargin) + X(kButtonW), buttonTop + Y(kButtonH)});
    m_run.setRect(RECT{r.right - X(kMargin) - X(kButtonW), buttonTop, r.right - X(kMargin), buttonTop + Y(kButtonH)});
    m_grid.setRect(RECT{r.left, r.top, r.right, buttonTop - Y(kMargin)});
}

SIZE WndStartup::getInitSize() {
    return SIZE{static_cast<int32_t>(DlgReportStrategyStartup::kWidth * getScaleX()),
                static_cast<int32_t>(DlgReportStrategyStartup::kHeight * getScaleY())};
}

void WndStartup::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    // Escape stops here, before the base class sees it; other keys pass through.
    if (code == WndMsg::KeyDown && key == VK_ESCAPE) return;
    VXDlgWndModal<VXWndConfirm>::onKeyboard(code, key, info);
}

bool loadStartupStrategies() {
    AccountMgr& accounts = AccountMgr::getInstance();
    const bool spls = accounts.loadSPLs();
    // The three checks are separate statements because a single || expression would stop at the
    // first true one and leave the condition orders unloaded.
    const bool conditions = ConditionRules::getInstance().load();
    const bool strategies = accounts.hasRootsToResume();
    if (spls || conditions || strategies)
        VXLOG_INFO("start-up strategies to confirm (watchers: {}, condition orders: {}, strategy orders: {})", spls,
                   conditions, strategies);
    return spls || conditions || strategies;
}

int runStrategyStartup(VXWnd* owner) {
    // The window goes before its views; the views in reverse order of building.
    DlgReportStrategyStartup body;
    WndStartup wnd(owner && owner->getHWND() ? owner : nullptr, &body);
    // A window that could not be shown returns here, without entering the modal loop.
    if (!wnd.show(0)) return DlgResult::None;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}
