/*
 * Sets a row of four image buttons above the strategy grid and forwards what the panel receives:
 * clicks become the grid's pause, run, stop and delete calls, and messages go to it by id alone.
 * The buttons are told apart by their index, so the image table and onButtonClicked must keep the
 * same order. The panel keeps no strategy data itself; the grid holds the rows and ticks.
 */
#include "TradeUI/DlgReport/DlgReportStrategy.h"

#include "Include/VXLog.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/Json.h"

namespace {

const wchar_t* const kToolImages[DlgReportStrategy_Tools::kButtons] = {L"BtnPause.png", L"BtnPlay.png", L"BtnStop.png",
                                                                       L"BtnStrategyDel.png"};

}  // namespace

DlgReportStrategy_Tools::DlgReportStrategy_Tools(VXButtonView::INotify* notify)
    : m_buttons{{nullptr, notify}, {nullptr, notify}, {nullptr, notify}, {nullptr, notify}} {
    for (int32_t i = 0; i < kButtons; ++i) {
        m_buttons[i].setImage(VXBitmapMultiState::create(kToolImages[i], 3));
        addChild(&m_buttons[i]);
    }
}

void DlgReportStrategy_Tools::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const auto w = static_cast<int32_t>(kSize * sx), h = static_cast<int32_t>(kSize * sy);
    const auto step = static_cast<int32_t>(kStep * sx);
    const int32_t left = r.left + static_cast<int32_t>(kMargin * sx), top = r.top + static_cast<int32_t>(kMargin * sy);
    // At scale 1, with the bar's left edge at 0, the buttons start at 8, 40, 72 and 104; each is
    // 24 wide, which leaves gaps of 8.
    for (int32_t i = 0; i < kButtons; ++i)
        placeChild(m_buttons[i], RECT{left + i * step, top, left + i * step + w, top + h});
}

DlgReportStrategy::DlgReportStrategy() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    addChild(&m_tools);
    addChild(&m_grid);
    m_grid.reloadStrategyIds();
}

void DlgReportStrategy::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const auto h = static_cast<int32_t>(kToolHeight * (wnd ? wnd->getScaleY() : 1.0f));
    // One pixel beyond the panel on every side: the bar's frame is not seen.
    const RECT bar{r.left - 1, r.top - 1, r.right + 1, r.top + h + 1};
    placeChild(m_tools, bar);
    // Places the buttons from the bar's own rectangle, so it must follow the placeChild that sets
    // it.
    m_tools.onSize();
    // The grid starts at the bar's widened bottom: with r.top 0 and scale 1 that is 41, not 40, so
    // the two do not overlap.
    placeChild(m_grid, RECT{r.left, bar.bottom, r.right, r.bottom});
}

void DlgReportStrategy::onButtonClicked(VXButtonView* button) {
    if (button == &m_tools.button(0)) m_grid.onBtnPause();
    else if (button == &m_tools.button(1)) m_grid.onBtnRun();
    else if (button == &m_tools.button(2)) m_grid.onBtnStop();
    else if (button == &m_tools.button(3)) m_grid.onBtnDelete();
    else VX_ASSERT_FAIL();
}

void DlgReportStrategy::onUserWndMsg(uint32_t id, const void*) { m_grid.onReportMsg(id); }

void DlgReportStrategy::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    m_grid.loadLayout(JObj(obj.get("drs0")));
}

void DlgReportStrategy::saveLayout(JObjMut& obj) {
    JObjMut grid = obj.addObj("drs0");
    m_grid.saveLayout(grid);
    obj.addInt("i", getTypeID());
}
