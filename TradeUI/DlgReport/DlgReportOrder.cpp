/*
 * Lays out the order panels' button row and grid and sends each click to a virtual handler, so the
 * derived panel decides what cancelling means and whether there is a statistics button.
 */
#include "TradeUI/DlgReport/DlgReportOrder.h"

#include <memory>

#include "TradeUI/DlgReport/DlgOrderStatistic.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

DlgReportOrderFrame::DlgReportOrderFrame() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    addChild(&m_cancelAll);
    addChild(&m_cancel);
}

// Works upwards from the bottom edge. At scale 1 in an 800 by 600 panel, the buttons span 572 to
// 592, starting at 8, 76 and 144, and the grid ends at 564.
void DlgReportOrderFrame::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const int32_t mx = static_cast<int32_t>(kMargin * sx), my = static_cast<int32_t>(kMargin * sy);
    const int32_t bw = static_cast<int32_t>(kButtonWidth * sx), bh = static_cast<int32_t>(kButtonHeight * sy);
    const int32_t bottom = r.bottom - my, top = bottom - bh;
    const RECT all{r.left + mx, top, r.left + mx + bw, bottom};
    const RECT one{all.left + bw + mx, top, all.right + bw + mx, bottom};
    placeChild(m_cancelAll, all);
    placeChild(m_cancel, one);
    if (VXButtonView* stat = statButton())
        placeChild(*stat, RECT{one.right + mx, top, one.right + mx + static_cast<int32_t>(kStatWidth * sx), bottom});
    placeChild(gridView(), RECT{r.left, r.top, r.right, top - my});
}

void DlgReportOrderFrame::onButtonClicked(VXButtonView* button) {
    // statButton() is null in a panel without statistics, so a null button must be ruled out
    // before the two are compared.
    if (button && button == statButton()) onStatistic();
    else if (button == &m_cancel) onCancel();
    else if (button == &m_cancelAll) onCancelAll();
}

void openOrderStatistic(VXUIBase& panel, const SelAccGroup& selection) {
    auto dlg = std::make_unique<DlgOrderStatistic>();
    dlg->doModal(selection, &panel);
}
