/*
 * Lays out six buttons and a price-type combo in one row and keeps the combo's choice valid for
 * the selected instrument. Clicks go directly to the owner passed at construction, which can map
 * the button back to an index with actionOf.
 */
#include "TradeUI/DlgReport/DlgPosTools.h"

#include "Halvane/Controls/CmbPriceBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

DlgPosTools::_CmbPriceType::_CmbPriceType(VXUIBase* parent)
    : VXUIBaseFrame<VXComboBoxViewBaseT<ListPriceTypesT<1, 2>>>(parent) {
    if (VXUITheme* theme = getCurrentTheme()) setComboStyle(&theme->combo);
}

void DlgPosTools::_CmbPriceType::onSelCode(const CodeKey& code) {
    constexpr uint8_t kMarket = 1, kCounter = 2;
    auto& list = dropList();
    if (CmbPriceBase::refusesMarketPrice(code)) {
        // Moving between two instruments that both refuse market orders leaves the user's choice
        // alone.
        if (list.isMarketDisabled()) return;
        list.setMarketDisabled(true);
        // Only a market choice is replaced; another type stays selected.
        if (list.getPriceType() == kMarket) list.setPriceType(kCounter);
        repaint();
        return;
    }
    // The market entry is enabled again before it is selected below.
    if (list.isMarketDisabled()) list.setMarketDisabled(false);
    // Wherever market orders are allowed, a new instrument starts at market price.
    if (list.getPriceType() != kMarket) {
        list.setPriceType(kMarket);
        repaint();
    }
}

void DlgPosTools::_CmbPriceType::selectRow(int32_t row) {
    if (dropList().setCurRow(row)) repaint();
}

void DlgPosTools::_CmbPriceType::drawSelItem(VXDC& dc, const RECT& textRect) {
    RECT r = textRect;
    dc.drawTextW(toText(static_cast<PriceType>(getPriceType())), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// The order in m_buttons fixes both the layout from left to right and the numbers from actionOf,
// so reordering it changes both.
DlgPosTools::DlgPosTools(VXButtonView::INotify* owner)
    : m_allClose(nullptr, owner),
      m_close100(nullptr, owner),
      m_close50(nullptr, owner),
      m_close30(nullptr, owner),
      m_reverse(nullptr, owner),
      m_lock(nullptr, owner),
      m_buttons{&m_allClose, &m_close100, &m_close50, &m_close30, &m_reverse, &m_lock} {
    for (VXButtonView* b : m_buttons) addChild(b);
    addChild(&m_price);
}

// The index is the place in m_buttons: m_close50 gives 2, and a button not in the strip gives -1.
int32_t DlgPosTools::actionOf(const VXButtonView* button) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == button) return static_cast<int32_t>(i);
    return -1;
}

void DlgPosTools::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const auto w = static_cast<int32_t>(kChildWidth * sx), gap = static_cast<int32_t>(kMargin * sx);
    const auto h = static_cast<int32_t>(kBandHeight * sy);
    const int32_t top = r.top + (r.bottom - r.top - h) / 2;
    int32_t left = r.left + gap;
    // Unchanged children are not set again, but left still advances past them. Child i starts at
    // r.left + gap + i * (w + gap), with the combo as i = 6.
    auto place = [&](VXUIBase& child) {
        const RECT to{left, top, left + w, top + h};
        if (!(child.getRect() == to)) child.setRect(to);
        left += w + gap;
    };
    for (VXButtonView* b : m_buttons) place(*b);
    place(m_price);
}
