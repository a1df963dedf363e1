/*
 * Runs a modal box that lists lines beside an icon over a single button, and reports nothing about
 * how it was closed. Sizing and painting share one wrapped list and one height formula, so each
 * calls ensureWrapped before it counts the pieces.
 */
#include "TradeUI/DlgTrade/DlgOrderError.h"

#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

using namespace OrderBoxLayout;

DlgOrderErrorBody::DlgOrderErrorBody(MsgColorLines lines) : DlgErrorBase(std::move(lines)) {
    if (auto* theme = getCurrentTheme()) m_ok.setButtonStyle(&theme->primaryButton);
}

SIZE DlgOrderErrorBody::getSize(int32_t, int32_t) {
    ensureWrapped();
    return boxSize(contentHeight(static_cast<int>(m_lines.pieces().size())));
}

void DlgOrderErrorBody::onSize() {
    const RECT r = getRect();
    const int right = r.right - sx(10), bottom = r.bottom - sy(10);
    m_ok.setRect({right - sx(80), bottom - sy(26), right, bottom});
}

void DlgOrderErrorBody::onPaint(VXDC& dc, const RECT&) {
    ensureWrapped();
    const VXFontRes* oldFont = dc.getFont();
    const VXColor oldColour = dc.getTextColor();
    beginPaint(dc);
    const int lh = lineHeight();
    const RECT r = getRect();
    // The same height getSize asked for, so the block lands where the box made room for it.
    const int top = blockTop(contentHeight(static_cast<int>(m_lines.pieces().size())));
    const RECT at{r.left + sx(kMargin), top, r.right - sx(kMargin), top + lh};
    drawIconLines(dc, at, sx(kIconGap), lh, sy(kLineGap), m_lines.pieces(), textColor());
    dc.selectFont(oldFont);
    dc.setTextColor(oldColour);
}

DlgOrderError::DlgOrderError(VXUIBase* view, MsgColorLines lines)
    : VXDlgModalT(orderBoxParent(view), L"风控提示", kDlgBoxStyle, std::move(lines)) {}

void DlgOrderError::run() {
    // Returning here skips both the modal loop and the destroy; the caller gets no sign that
    // nothing was shown.
    if (!wnd.show(0)) return;
    wnd.doModal();
    wnd.destroyWnd();
}
