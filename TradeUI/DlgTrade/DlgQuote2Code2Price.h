#pragma once
// The month-roll panel's quote box: the best ask and bid of the held
// instrument ("持仓合约") and of the one to roll into ("换月合约"). The frame
// watches the held instrument's quotes; this box watches the roll-to one
// itself from the moment the panel sets it. UI thread only.

#include "TradeUI/DlgTrade/DlgFiveQuoteBase.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgQuote2Code2Price : public DlgFiveQuoteBase, public VXQuoteHandler {
public:
    DlgQuote2Code2Price(DlgTradeBase* owner, INotify* notify) : DlgFiveQuoteBase(owner, notify) {}
    ~DlgQuote2Code2Price() override;

    // Takes the trade key of the item's instrument as the held one.
    void setSelItemKey(const SelItemKey& item) override;
    // The instrument to roll into, watched from now on.
    void setRollToCode(const CodeKey& key);
    const CodeKey& heldCode() const { return m_held; }
    const CodeKey& rollToCode() const { return m_rollTo; }

    SIZE getSize(int32_t width, int32_t height) override;
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    CodeKey m_held, m_rollTo;
};
