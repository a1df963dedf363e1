#pragma once
// The quote box of an order panel: a narrow view left of the order form,
// built by the panel frame before the form, that shows quotes of the frame's
// selection. Every box reads the current quote when it paints and keeps no
// copy of it (the five-level box keeps only the prices it painted, which its
// clicks hand over); it repaints on the hub's quote and recount events while
// it can be seen. UI thread only.

#include <cstdint>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "VXCtrl/VXUIBase.h"

class DlgTradeBase;
class VXFontRes;

class DlgFiveQuoteBase : public VXUIBase {
public:
    // The frame's side of a box: a price the user clicked in a row.
    class INotify {
    public:
        virtual void onPriceClicked(uint8_t row, double price) = 0;

    protected:
        ~INotify() = default;
    };

    static constexpr int32_t kRowHeight = 24;

    // The frame is parent and owner; either may be null for a box on its own
    // (a box without a notify still paints, with a record).
    DlgFiveQuoteBase(DlgTradeBase* owner, INotify* notify);

    // An event the frame passes on: 4104 and 4102 repaint while the box and
    // its parent are shown.
    virtual void onUserWndMsg(uint32_t id, const void* payload);
    virtual void setSelItemKey(const SelItemKey& item) = 0;

    DlgTradeBase* owner() const { return m_owner; }
    INotify* notify() const { return m_notify; }

protected:
    float scale() const;
    int dpi() const;
    int32_t px(double units) const { return static_cast<int32_t>(units * scale()); }
    const QuoteBoxStyle& boxStyle() const { return *m_style; }
    // The fonts at the window's DPI, and their measures at 96 DPI (sizes
    // are given in 96-DPI units and scaled afterwards).
    VXFontRes* labelFont() const;
    VXFontRes* numberFont() const;
    static int32_t cjkWidth96(const VXFont& font);
    static int32_t digitWidth96(const VXFont& font);
    // Fills the box with the style's background when it has one.
    void fillBackground(VXDC& dc) const;
    // Three rows from `top` for one instrument, inside 8 at left and right:
    // the title, the best ask ("卖") and the best bid ("买") with their
    // volumes, then a separator. The prices take `priceDigits` digit widths,
    // the instrument's decimals (2 without a record) and "-" without a quote
    // or for an empty side. The spread box writes its titles in the number
    // font, the month-roll box in the label font.
    void paintBestRows(VXDC& dc, int32_t top, const std::wstring& title, bool labelFontTitle, const CodeKey& key,
                       int priceDigits) const;
    HCURSOR handCursor() const { return m_hand; }

private:
    DlgTradeBase* m_owner;     // the frame, which owns this box
    INotify* m_notify;         // the frame's interface; may be null
    HCURSOR m_hand = nullptr;  // owned by the cursor cache
    const QuoteBoxStyle* m_style;  // the application theme's, shared by every box
};
