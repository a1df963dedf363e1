#pragma once
// The three-key order panel (type 2003, "三键下单"): the five-level quote box,
// the three-key order form and the rule manager with its lock, in the order
// panel frame. UI thread only.

#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeThree.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"

template <class Sub>
class DlgTradeThreeT : public DlgTradeBaseT<DlgFiveQuote, Sub, DlgLockRuleManagerT<0>> {
public:
    static constexpr int kTypeID = 2003;
    using DlgTradeBaseT<DlgFiveQuote, Sub, DlgLockRuleManagerT<0>>::DlgTradeBaseT;
    int getTypeID() const override { return kTypeID; }
};

using DlgTradeThree = DlgTradeThreeT<DlgSubTradeThree>;
