/*
 * Lays out and switches a position panel's three grids, and passes tool-bar clicks to the one on
 * show. The constructor adds only the strip; attachGrids follows from the derived template, once
 * the grids exist. From then on m_shown names the current grid, and the layout, the quick actions
 * and the switching go by it. A change of the selected account or group arrives in onUserWndMsg,
 * which registers the quotes again before choosing the grid.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/DlgReportPositionPanel.h"

#include "Include/VXLog.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

DlgReportPositionPanel::DlgReportPositionPanel() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    addChild(&m_summaryButton);
    addChild(&m_detailButton);
    addChild(&m_tools);
}

// The buttons are members declared after m_radios and so are destroyed before it; the group is
// emptied while they still exist.
DlgReportPositionPanel::~DlgReportPositionPanel() { m_radios.clear(); }

// gridOf is pure virtual here, so this cannot run from this class's constructor;
// DlgReportPositionPanelT calls it from its own, when the three grids are built.
void DlgReportPositionPanel::attachGrids() {
    for (Shown which : {Shown::Summary, Shown::Detail, Shown::Group}) addChild(&gridOf(which));
    gridOf(Shown::Detail).hide();
    const int32_t kind = getGroupSelAccGroup().getType();
    if (kind == SelAccGroupKeyView::kGroup) {
        m_shown = Shown::Group;
        gridOf(Shown::Summary).hide();
        m_summaryButton.hide();
        m_detailButton.hide();
    } else {
        m_shown = Shown::Summary;
        gridOf(Shown::Group).hide();
        m_radios.select(&m_summaryButton);
    }
    regPositionQuotes();
}

void DlgReportPositionPanel::runAction(int32_t action) {
    DlgReportPositionBase& grid = currentActions();
    const uint8_t type = m_tools.getPriceType();
    switch (action) {
    case DlgPosTools::kAllClose: grid.onBtnAllClose(type); break;
    case DlgPosTools::kClose100: grid.onBtnClose100(type); break;
    case DlgPosTools::kClose50: grid.onBtnClose50(type); break;
    case DlgPosTools::kClose30: grid.onBtnClose30(type); break;
    case DlgPosTools::kReverse: grid.onBtnReverse(type); break;
    case DlgPosTools::kLock: grid.onBtnLock(type); break;
    default: VX_ASSERT_FAIL(); break;
    }
}

RECT DlgReportPositionPanel::gridRect() {
    const RECT r = getRect();
    if (m_shown == Shown::Group) return r;
    VXWnd* wnd = getWnd();
    const float sy = wnd ? wnd->getScaleY() : 1.0f;
    const auto m = static_cast<int32_t>(kMargin * sy), h = static_cast<int32_t>(kRadioHeight * sy);
    // At scale 1 with r.bottom 600, the buttons start at 600 - 8 - 20 = 572 and the grid ends at
    // 564, one margin above them.
    const int32_t buttonsTop = r.bottom - m - h;
    return RECT{r.left, r.top, r.right, buttonsTop - m};
}

void DlgReportPositionPanel::layoutRadios() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const auto mx = static_cast<int32_t>(kMargin * sx), my = static_cast<int32_t>(kMargin * sy);
    const auto w = static_cast<int32_t>(kRadioWidth * sx), h = static_cast<int32_t>(kRadioHeight * sy);
    const int32_t bottom = r.bottom - my, top = bottom - h;
    // With r.left 0 at scale 1 the buttons span 8-88 and 96-176, and the tool bar takes the rest
    // from 184. Its top, one margin above the buttons, meets the bottom edge from gridRect.
    const RECT first{r.left + mx, top, r.left + mx + w, bottom};
    const RECT second{first.right + mx, top, first.right + mx + w, bottom};
    placeChild(m_summaryButton, first);
    placeChild(m_detailButton, second);
    placeChild(m_tools, RECT{second.right + mx, top - my, r.right, r.bottom});
}

void DlgReportPositionPanel::onSize() {
    layoutRadios();
    // Only the current grid is placed; showGrid gives another its rectangle when it comes up.
    placeChild(gridOf(m_shown), gridRect());
}

void DlgReportPositionPanel::showGrid(Shown target) {
    if (target == m_shown) return;
    gridOf(m_shown).hide();
    // Must precede gridRect below, which reads m_shown to decide whether to leave room for the
    // strip.
    m_shown = target;
    if (target == Shown::Group) {
        m_summaryButton.hide();
        m_detailButton.hide();
    } else {
        m_summaryButton.show();
        m_detailButton.show();
        layoutRadios();
        // The two buttons are different template instances, so the cast gives the conditional a
        // common pointer type.
        m_radios.select(target == Shown::Summary ? static_cast<VXButtonView*>(&m_summaryButton) : &m_detailButton);
    }
    VXUIBase& grid = gridOf(target);
    grid.setRect(gridRect());
    grid.show();
}

void DlgReportPositionPanel::onVisibleChanged(bool shown) {
    VXUIBase::onVisibleChanged(shown);
    if (!shown) unregAll();
}

SIZE DlgReportPositionPanel::getSize(int32_t, int32_t) {
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    return SIZE{static_cast<int32_t>(kPreferredWidth * sx), static_cast<int32_t>(kPreferredHeight * sy)};
}

void DlgReportPositionPanel::onButtonClicked(VXButtonView* button) {
    if (button == &m_summaryButton) showGrid(Shown::Summary);
    else if (button == &m_detailButton) showGrid(Shown::Detail);
    else if (const int32_t action = m_tools.actionOf(button); action >= 0) runAction(action);
}

void DlgReportPositionPanel::onUserWndMsg(uint32_t id, const void*) {
    if (id != kMsgSelAccChanged) return;
    regPositionQuotes();
    const int32_t kind = getGroupSelAccGroup().getType();
    // A group gets the totals. An account replaces the totals with the summary, but keeps the
    // summary or the details if one of them is already up, and then the grid is just repainted.
    if (kind == SelAccGroupKeyView::kGroup) showGrid(Shown::Group);
    else if (m_shown == Shown::Group) showGrid(Shown::Summary);
    else repaint();
}

void DlgReportPositionPanel::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    if (!obj.isValid()) return;
    gridOf(Shown::Summary).loadLayout(JObj(obj.get("rpo0")));
    gridOf(Shown::Detail).loadLayout(JObj(obj.get("rpo1")));
    // The group grid's own check of "i" records a stranger's and goes on.
    gridOf(Shown::Group).loadLayout(JObj(obj.get("rpo2")));
}

void DlgReportPositionPanel::saveLayout(JObjMut& obj) {
    JObjMut summary = obj.addObj("rpo0");
    gridOf(Shown::Summary).saveLayout(summary);
    JObjMut detail = obj.addObj("rpo1");
    gridOf(Shown::Detail).saveLayout(detail);
    JObjMut group = obj.addObj("rpo2");
    gridOf(Shown::Group).saveLayout(group);
    obj.addInt("i", getTypeID());
}
