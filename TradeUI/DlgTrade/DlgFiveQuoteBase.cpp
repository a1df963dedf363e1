/*
 * Gives the quote boxes their shared scaling, fonts, repaint rule and a ready-made block with the
 * best ask and bid. Layouts are computed in 96-DPI units and pass through px once, while text is
 * drawn with fonts taken at the window's own DPI. Quotes are looked up during painting, so an
 * update event carries no data into the box and merely asks for a repaint.
 */
#include "TradeUI/DlgTrade/DlgFiveQuoteBase.h"

#include <algorithm>
#include <cmath>

#include <fmt/xchar.h>

#include "Halvane/Frame/Report/PriceText.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/VXQuotation.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Render/VXGDIMgr.h"
#include "VXCtrl/VXWnd.h"

// The style is held by pointer into the MainThemes singleton and not copied. Without a cached hand
// cursor m_hand stays null.
DlgFiveQuoteBase::DlgFiveQuoteBase(DlgTradeBase* owner, INotify* notify)
    : VXUIBase(owner), m_owner(owner), m_notify(notify), m_style(&MainThemes::getInstance().quoteBox) {
    if (auto cursor = VXCursorCache::getInstance().getCursor(IDC_HAND)) m_hand = *cursor;
}

void DlgFiveQuoteBase::onUserWndMsg(uint32_t id, const void*) {
    if (id != kMsgQuotesUpdated && id != kMsgRecount) return;
    // Skipping a box that can't be seen loses nothing, because the next paint reads the quote of
    // that moment.
    if (isHidden() || (getParent() && !getParent()->isVisible())) return;
    repaint();
}

// Without a window the scale is 1 and the DPI 96, so a detached box measures in plain units.
float DlgFiveQuoteBase::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }
int DlgFiveQuoteBase::dpi() const { return getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96; }

VXFontRes* DlgFiveQuoteBase::labelFont() const { return m_style->labelFont.getFont(dpi()); }
VXFontRes* DlgFiveQuoteBase::numberFont() const { return m_style->numberFont.getFont(dpi()); }

// Measured at 96 DPI whatever the window's DPI, because callers pass the result to px; a width
// taken at the window's DPI would be scaled twice. 14 stands in when there is no font.
int32_t DlgFiveQuoteBase::cjkWidth96(const VXFont& font) {
    VXFontRes* f = font.getFont(96);
    return f ? f->getCJKCharSize().cx : 14;
}

int32_t DlgFiveQuoteBase::digitWidth96(const VXFont& font) {
    VXFontRes* f = font.getFont(96);
    return f ? f->getDigitSize().cx : 8;
}

void DlgFiveQuoteBase::fillBackground(VXDC& dc) const {
    if (!m_style->background.isNone()) dc.fillRectA(getRect(), m_style->background);
}

void DlgFiveQuoteBase::paintBestRows(VXDC& dc, int32_t top, const std::wstring& title, bool labelFontTitle,
                                     const CodeKey& key, int priceDigits) const {
    const QuoteBoxStyle& st = *m_style;
    const RECT box = getRect();
    const int32_t rowH = px(kRowHeight), left = box.left + px(8), right = box.right - px(8);
    const UINT line = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    RECT titleRect{left, top, right, top + rowH};
    dc.selectFont(labelFontTitle ? labelFont() : numberFont());
    dc.setTextColor(st.label);
    dc.drawTextW(title.c_str(), static_cast<int>(title.size()), &titleRect, line | DT_LEFT);

    CodeInfoBasePtr info = key ? key->getCodeInfoBase() : nullptr;
    const uint8_t decimals = info ? info->priceDecimals : 2;
    QuoteDataPtr quote = key ? VXQuotation::getInstance().getQuoteData(CodeKey(key).getTradeCodeKey()) : nullptr;
    const double base = quote ? quote->getBasePrice() : INVALID_VALUE;
    const int32_t labelW = px(cjkWidth96(st.labelFont)), digit = digitWidth96(st.numberFont);
    for (int side = 0; side < 2; ++side) {
        const bool ask = side == 0;
        // The title takes the first row, so the ask lies one row height below top and the bid two.
        const int32_t y = top + (side + 1) * rowH;
        double price = INVALID_VALUE;
        int32_t volume = 0;
        if (quote) {
            const AskBidLevel& l = quote->askBid[0];
            price = ask ? l.askPrice : l.bidPrice;
            volume = ask ? l.askVolume : l.bidVolume;
            // A level with both price and volume 0 is an empty side and must not print as a real
            // price. A price of 0 with a volume is kept.
            if (std::fabs(price) < 1e-6 && volume == 0) price = INVALID_VALUE;
        }
        RECT labelRect{left, y, left + labelW, y + rowH};
        dc.selectFont(labelFont());
        dc.setTextColor(st.label);
        dc.drawTextW(ask ? L"卖" : L"买", 1, &labelRect, line | DT_LEFT);
        RECT priceRect{labelRect.right + px(4), y, labelRect.right + px(4) + px(priceDigits * digit), y + rowH};
        wchar_t buf[kPriceTextChars];
        formatPriceText(buf, price, decimals);
        dc.selectFont(numberFont());
        dc.setTextColor(VXColor::fromUInt(getCompareColorEx(price, base)));
        dc.drawTextW(buf, -1, &priceRect, line | DT_RIGHT);
        const std::wstring vol = fmt::format(L"{}", volume);
        // The volume gets six digit widths but is cut at the right margin, so that a wide price
        // column can't push it out of the box.
        RECT volRect{priceRect.right + px(4), y, std::min<int32_t>(priceRect.right + px(4) + px(6 * digit), right),
                     y + rowH};
        dc.setTextColor(st.volume);
        dc.drawTextW(vol.c_str(), static_cast<int>(vol.size()), &volRect, line | DT_RIGHT);
    }
    // Lies exactly three rows below top, where a following block can start.
    if (!st.separator.isNone()) dc.drawLine(box.left, top + 3 * rowH, box.right, top + 3 * rowH, st.separator);
}
