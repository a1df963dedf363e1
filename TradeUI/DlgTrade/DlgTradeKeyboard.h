#pragma once
// The keyboard order panel (type 2016, "键盘下单"): the five-level quote box,
// the keyboard order form and the rule manager with its lock, in the order
// panel frame. UI thread only.

#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"

template <class Sub>
class DlgTradeKeyboardT : public DlgTradeBaseT<DlgFiveQuote, Sub, DlgLockRuleManagerT<0>> {
public:
    static constexpr int kTypeID = 2016;
    using DlgTradeBaseT<DlgFiveQuote, Sub, DlgLockRuleManagerT<0>>::DlgTradeBaseT;
    // Keyboard mode lets go of the form before any part of the panel goes: a
    // key that comes meanwhile finds no owner.
    ~DlgTradeKeyboardT() override { this->subPanel().releaseKeyboard(); }
    int getTypeID() const override { return kTypeID; }
};

using DlgTradeKeyboard = DlgTradeKeyboardT<DlgSubTradeKeyboard>;
