#pragma once
// The five-level book box of the keyboard and three-key panels: the upper
// limit, five asks over five bids and the lower limit of the frame's
// instrument, twelve rows of 24 units. Only the price column takes the
// mouse: it highlights the row under it, shows the hand cursor and hands a
// clicked price to the frame. A click hands the price of the ladder last
// painted, which is what the trader saw: a quote that arrived after that
// paint moves no clicked price until it is painted too. UI thread only.

#include <cstdint>
#include <optional>
#include <utility>

#include "TradeUI/DlgTrade/DlgFiveQuoteBase.h"
#include "TradeUI/DlgTrade/FiveQuoteLadder.h"
#include "VXQuotation/CodeKey.h"

class DlgFiveQuote : public DlgFiveQuoteBase {
public:
    DlgFiveQuote(DlgTradeBase* owner, INotify* notify) : DlgFiveQuoteBase(owner, notify) {}

    void setSelItemKey(const SelItemKey& item) override;
    // Forwards a clicked price to the frame.
    virtual void onPriceClicked(uint8_t row, double price);

    // The row (1 to 12) whose price cell holds the point; 0 outside the price
    // column, beyond the twelfth row, or without a quote.
    uint8_t hitRow(POINT pt) const;
    // The price column's left and right edge (the only part that takes the mouse).
    std::pair<int32_t, int32_t> priceColumn() const;
    uint8_t hoveredRow() const { return m_hover; }
    const CodeKey& shownCode() const { return m_key; }
    // The rows for the current quote; empty without an instrument, its record or a quote.
    std::optional<FiveQuoteLadder> currentLadder() const;
    // The rows as last painted for the shown instrument; empty before the
    // first paint, after a paint that showed no ladder, or after a change of
    // instrument.
    const std::optional<FiveQuoteLadder>& paintedLadder() const { return m_painted; }

    SIZE getSize(int32_t width, int32_t height) override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    HCURSOR getCursor(POINT pt) override;

private:
    void setHover(uint8_t row);
    void drawRow(VXDC& dc, const FiveQuoteLadder& ladder, int row, const wchar_t* label, uint8_t decimals,
                 double base, const RECT& rowRect) const;

    CodeKey m_key;         // the shown instrument, empty until the first selection
    uint8_t m_hover = 0;   // 0 or the highlighted row
    std::optional<FiveQuoteLadder> m_painted;  // what the last paint showed of m_key
};
