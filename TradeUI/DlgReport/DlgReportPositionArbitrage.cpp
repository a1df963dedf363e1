/*
 * Lays out the bottom row shared by the spread panels and switches this panel between its summary
 * and detail grids. m_current names the grid on screen; show is the place that changes it, and
 * onSize positions that grid alone.
 */
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"

#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/Json.h"

// At scale 1 a panel of 400 x 300 at the origin gets its first control at 8,272 to 88,292, a step
// of 88 and a grid ending at 264. Without a window the scale is 1.
ArbPanelRow arbPanelRow(VXUIBase& panel) {
    const RECT r = panel.getRect();
    VXWnd* wnd = panel.getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const auto mx = static_cast<int32_t>(ArbPanelRow::kMargin * sx), my = static_cast<int32_t>(ArbPanelRow::kMargin * sy);
    const auto w = static_cast<int32_t>(ArbPanelRow::kWidth * sx), h = static_cast<int32_t>(ArbPanelRow::kHeight * sy);
    ArbPanelRow row;
    row.first = RECT{r.left + mx, r.bottom - my - h, r.left + mx + w, r.bottom - my};
    row.step = w + mx;
    row.grid = RECT{r.left, r.top, r.right, row.first.top - my};
    return row;
}

DlgReportPositionArbitrage::DlgReportPositionArbitrage() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    addChild(&m_summaryButton);
    addChild(&m_detailButton);
    addChild(&m_summary);
    addChild(&m_detail);
    m_summary.hide();
    // The detail grid stands first; choosing "持仓汇总" puts the summary in its place.
    m_radio.select(&m_detailButton);
    m_radio.select(&m_summaryButton);
    // If the selection above has already switched the grids, show returns at its first test.
    show(m_summary);
}

// The radio group is declared before the buttons and so destroyed after them; it is cleared here
// while they still exist.
DlgReportPositionArbitrage::~DlgReportPositionArbitrage() { m_radio.clear(); }

void DlgReportPositionArbitrage::onSize() {
    const ArbPanelRow row = arbPanelRow(*this);
    placeChild(m_summaryButton, row.control(0));
    placeChild(m_detailButton, row.control(1));
    placeChild(*m_current, row.grid);
}

void DlgReportPositionArbitrage::onButtonClicked(VXButtonView* button) {
    if (button == &m_summaryButton) show(m_summary);
    else if (button == &m_detailButton) show(m_detail);
}

void DlgReportPositionArbitrage::show(VXUIBase& grid) {
    if (m_current == &grid) return;
    m_current->hide();
    m_current = &grid;
    // A hidden grid misses every onSize, so it needs its rectangle before it appears.
    placeChild(grid, arbPanelRow(*this).grid);
    grid.show();
}

void DlgReportPositionArbitrage::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    m_summary.loadLayout(JObj(obj.get("rap0")));
    m_detail.loadLayout(JObj(obj.get("rap1")));
}

void DlgReportPositionArbitrage::saveLayout(JObjMut& obj) {
    JObjMut summary = obj.addObj("rap0");
    m_summary.saveLayout(summary);
    JObjMut detail = obj.addObj("rap1");
    m_detail.saveLayout(detail);
    obj.addInt("i", getTypeID());
}
