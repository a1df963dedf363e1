#pragma once
// The month-roll panel (type 2021, "移仓换月"): the quote box of the held and
// the roll-to instrument, the month-roll form and the rule manager, in the
// order panel frame. UI thread only.

#include "TradeUI/DlgTrade/DlgQuote2Code2Price.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeTransMonth.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"

class DlgTransMonth : public DlgTradeBaseT<DlgQuote2Code2Price, DlgSubTradeTransMonth, DlgRuleManagerAux> {
public:
    static constexpr int kTypeID = 2021;
    explicit DlgTransMonth(VXUIBase* parent = nullptr) : DlgTradeBaseT(parent) { subPanel().setQuoteBox(&quoteBox()); }
    int getTypeID() const override { return kTypeID; }
};
