#pragma once
// The month-roll panel (type 2021, "移仓换月"): the quote box of the held and
// the roll-to instrument, the month-roll form and the rule manager, in the
// order panel frame. UI thread only.

#include "TradeUI/DlgTrade/DlgQuote2Code2Price.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeTransMonth.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"

template <class Sub>
class DlgTransMonthT : public DlgTradeBaseT<DlgQuote2Code2Price, Sub, DlgRuleManagerAux> {
public:
    static constexpr int kTypeID = 2021;
    explicit DlgTransMonthT(VXUIBase* parent = nullptr) : DlgTradeBaseT<DlgQuote2Code2Price, Sub, DlgRuleManagerAux>(parent) {
        this->subPanel().setQuoteBox(&this->quoteBox());
    }
    int getTypeID() const override { return kTypeID; }
};

using DlgTransMonth = DlgTransMonthT<DlgSubTradeTransMonth>;
