/*
 * Declares the order page as a set of member controls bound to configuration keys. Check boxes
 * carry their caption, getter and key in their type, and forEachBox runs load, restore and save
 * over them; the two radio groups are handled one by one in the page's own methods.
 */
#pragma once
// The order page ("下单设置") of the trade settings dialog: the order options
// "t1" to "t4" and "t7" to "t16" of "Trade". "t5" and "t6" belong to the
// accounts' exit and are never shown or written here.

#include "TradeUI/DlgSetting/CheckValue.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXSplitLine.h"

// Overrides the four page steps of its base. The controls are members built with the page as
// parent, so they live exactly as long as it does.
class DlgTradeConfigure_Order : public DlgTradeConfigureBase {
public:
    explicit DlgTradeConfigure_Order(Configs& configs);
    ~DlgTradeConfigure_Order() override;

    void load() override;
    void restore() override;
    void save() override;
    void onSize() override;

    // The caption is part of the type, which makes each radio a type of its own; code that picks
    // between two of them has to go through a common base pointer.
    template <FixedStringT Label>
    using Radio = VXButtonConstT<Label, VXButtonRadioCircleView>;

    CheckValue<L"下单后自动加入自选合约", &Configs::isAddToWatchListAfterOrder, "t1", true> t1{this, nullptr};
    CheckValue<L"下单后将价格恢复为默认价格", &Configs::isResetPriceAfterOrder, "t2", true> t2{this, nullptr};
    CheckValue<L"下单后将数量恢复为默认手数", &Configs::isResetVolumeAfterOrder, "t3", true> t3{this, nullptr};
    CheckValue<L"平仓时有挂单，需要撤销先前挂单，再挂新单(移仓换月不适用)", &Configs::isCancelPendingBeforeClose,
               "t11", true>
        t11{this, nullptr};
    CheckValue<L"非交易时间段下单：自动转为“连续交易时自动发出委托”的条件单", &Configs::isOutOfHoursToCondition, "t13",
               true>
        t13{this, nullptr};
    // Declared before its radios because their initialisers take its address, and members are
    // built in declaration order. popupAsk stands for true in "t14", popupSkip for false.
    VXRadioGroup popupGroup;  // "t14"
    Radio<L"弹窗确认"> popupAsk{this, nullptr, &popupGroup};
    Radio<L"无需确认"> popupSkip{this, nullptr, &popupGroup};
    CheckValue<L"存在条件单，止损止盈单时，自动确认结算单", &Configs::isAutoConfirmSettlement, "t15", true> t15{this,
                                                                                                                nullptr};
    VXSplitLine rule1{this};
    VXLabelContentConstT<L"快捷反手"> reverseLabel{this};
    // Also has to precede its radios. closeFirst is stored as 0 and openFirst as 1.
    VXRadioGroup reverseGroup;  // "t4"
    Radio<L"先平仓，全部成交后，再反向开仓"> closeFirst{this, nullptr, &reverseGroup};
    Radio<L"先反向开仓，全部成交后，再平仓（在资金不足等情况下可能会导致无法开仓，慎用）"> openFirst{
        this, nullptr, &reverseGroup};
    VXSplitLine rule2{this};
    VXLabelContentConstT<L"自动确认："> confirmLabel{this};
    // The captions in this block say that no confirmation is needed, while the getters ask whether
    // to confirm, hence the reversed box type.
    ReverseCheckValue<L"三键下单面板下单无需确认", &Configs::isConfirmThreeKeyOrder, "t7", true> t7{this, nullptr};
    ReverseCheckValue<L"键盘下单面板下单无需确认", &Configs::isConfirmKeyboardOrder, "t10", true> t10{this, nullptr};
    ReverseCheckValue<L"套利下单面板下单无需确认", &Configs::isConfirmArbitrageOrder, "t16", true> t16{this, nullptr};
    ReverseCheckValue<L"持仓中快捷操作下单无需确认", &Configs::isConfirmPositionQuickOrder, "t9", true> t9{this,
                                                                                                          nullptr};
    ReverseCheckValue<L"所有委托/可撤委托中撤单无需确认", &Configs::isConfirmCancel, "t8", true> t8{this, nullptr};
    ReverseCheckValue<L"委托改价、改量无需确认", &Configs::isConfirmChangeOrder, "t12", true> t12{this, nullptr};

private:
    // Where the second column of the confirmation boxes starts (96-DPI units).
    static constexpr int kConfirmSplit = 338;

    // Every box in the order save writes them.
    template <class F>
    void forEachBox(F f) {
        // The boxes have different types, so they cannot be looped over as an array, and f must
        // accept each of them, as a generic lambda does. The comma operator runs the calls from
        // left to right. A new box has to be added here, or it is neither loaded, restored nor
        // saved.
        f(t1), f(t2), f(t3), f(t11), f(t13), f(t15), f(t7), f(t10), f(t16), f(t8), f(t9), f(t12);
    }
};
