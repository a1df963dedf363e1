/*
 * Keeps no image state of its own: a paint picks the image from whether the frame shows its quote
 * box, and a click toggles that box and reports the changed layout.
 */
#include "TradeUI/DlgTrade/BtnFiveShowHide.h"

#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXGDIMgr.h"

BtnFiveShowHide::BtnFiveShowHide(DlgTradeBase* frame) : ButtonIcon(frame, nullptr), m_frame(frame) {}

const wchar_t* BtnFiveShowHide::imageName() const {
    return m_frame && m_frame->isQuoteBoxShown() ? kCollapse : kExpand;
}

void BtnFiveShowHide::onClicked() {
    ButtonIcon::onClicked();
    // Without a frame a click does no more than the base class.
    if (!m_frame) return;
    m_frame->showHideQuoteBox();
    IMainWndNotify::layoutChanged();
}

void BtnFiveShowHide::onPaint(VXDC& dc, const RECT& clip) {
    // The image follows the frame's state, which a stored layout can change too.
    setImage(VXGDIMgr::getInstance().getBitmap(imageName()));
    ButtonIcon::onPaint(dc, clip);
}
