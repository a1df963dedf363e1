#pragma once
// The spread order panel (type 2011, "套利下单"): the legs' quote box, the
// spread order form and the rule manager of spread rules with its lock, in
// the order panel frame. UI thread only.

#include "TradeUI/DlgTrade/DlgArbQuote.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeArbitrage.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"

template <class Sub>
class DlgTradeArbitrageT : public DlgTradeBaseT<DlgArbQuote, Sub, DlgLockRuleManagerT<3>> {
    using Base = DlgTradeBaseT<DlgArbQuote, Sub, DlgLockRuleManagerT<3>>;

public:
    static constexpr int kTypeID = 2011;
    using Base::Base;
    int getTypeID() const override { return kTypeID; }

    // The collapse button stands on the form's first row, 8 below its top.
    void onSize() override {
        Base::onSize();
        BtnFiveShowHide& btn = this->showHideButton();
        const RECT r = btn.getRect();
        const int32_t down = this->px(8);
        if (r.top == this->subPanel().getRect().top) btn.setRect(RECT{r.left, r.top + down, r.right, r.bottom + down});
    }
};

using DlgTradeArbitrage = DlgTradeArbitrageT<DlgSubTradeArbitrage>;
