#pragma once
// The spread panel's order form: the user spread with its lock, a volume with
// quick volumes, a spread price kind or a typed spread price with a range in
// whole ticks, the per-leg accounts, hedge flags and conditions (the leg
// list) and which leg goes first. "买多", "卖空", "平多" and "平空" each show
// the spread price they would send; a click checks the legs, prices the order
// and, once the gate lets it go, starts the spread order. The form computes
// only the spread price: the engine derives the leg prices through the
// spread's formula. UI thread only.

#include <cstdint>
#include <limits>
#include <string>

#include "Halvane/Controls/CmbPrice2549.h"
#include "Halvane/Controls/ComboCodeList.h"
#include "Halvane/Controls/ComboCodeView.h"
#include "TradeUI/DlgTrade/ButtonTextNumeric.h"
#include "TradeUI/DlgTrade/DlgLegInfos.h"
#include "TradeUI/DlgTrade/DlgSubTradeBase.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXSpinEdit.h"

class QuoteData;
struct ArbInsertOrderInfoEx;

// The price a spread price kind stands for on one side ('0' buy, '1' sell) of
// the spread's quote: 2 the opposite best price, 4 the own side's, 5 the
// latest, 9 the limit on that side; 1 is 0. None (the largest finite double)
// without a quote or when the side has no price (below 1e-6 in magnitude with
// no volume); another kind is none after a record. A typed price (3) is the
// combo's own, not the quote's.
double spreadPriceOf(uint8_t kind, char direction, const QuoteData* quote);
// Moves a price n ticks against the trader: up for a buy ('0'), down for a
// sell ('1'); any other direction leaves it, after a record, and gives false.
bool adjustOverPrice(double& price, int32_t n, double tick, char direction);
// 'A' to 'Z' for legs 0 to 25; 0 after a record beyond.
char toLegSymA(size_t index);

// "同时委托" and one button a leg ("A腿优先" …), in one row.
class LegPriorityBtns : public VXUIBase {
public:
    static constexpr int32_t kCount = 5;

    explicit LegPriorityBtns(VXUIBase* parent);
    ~LegPriorityBtns() override;

    // 0 all legs together, 1 to 4 leg A to D first; 0 after a record when
    // nothing is checked.
    uint8_t getPriority() const;
    void setPriority(uint8_t priority);
    // Shows the buttons of the spread's legs. A hidden leg's button that is
    // checked gives way to "同时委托": the engine is never asked to start with
    // a leg the spread does not have.
    void showLegs(uint32_t legCount);
    VXButtonView& button(int32_t n) { return *m_buttons[n]; }

    void onSize() override;

private:
    VXRadioGroup m_group;
    VXButtonConstT<L"同时委托", VXButtonRadioCircleView> m_all{this, nullptr, &m_group};
    VXButtonConstT<L"A腿优先", VXButtonRadioCircleView> m_a{this, nullptr, &m_group};
    VXButtonConstT<L"B腿优先", VXButtonRadioCircleView> m_b{this, nullptr, &m_group};
    VXButtonConstT<L"C腿优先", VXButtonRadioCircleView> m_c{this, nullptr, &m_group};
    VXButtonConstT<L"D腿优先", VXButtonRadioCircleView> m_d{this, nullptr, &m_group};
    VXButtonView* m_buttons[kCount] = {&m_all, &m_a, &m_b, &m_c, &m_d};
};

class DlgSubTradeArbitrage : public DlgSubTradeBase,
                             public VXButtonView::INotify,
                             public CmbPriceBase::INotify,
                             public ComboCodeView_INotify {
public:
    static constexpr int32_t kWidth = 422, kHeight = 382;
    static constexpr int32_t kContentWidth = 414, kRowHeight = 24, kRowPitch = 32;

    // The spread combo: the user's spreads by name, a lock left of the
    // drop-down square. It takes only keys of registered spreads.
    class CmbArbCodes : public CmbCodeLockT<ComboCodeViewT<CmbListArbCodes>> {
    public:
        using CmbCodeLockT::CmbCodeLockT;
        bool acceptCode(const CodeKey& key) override;
        void updateText() override;
    };

    template <FixedStringT Text>
    using Label = VXLabelConstT<Text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    using IntSpin = VXSpinEditT<DlgSubTradeFutureBase::IntEdit>;

    explicit DlgSubTradeArbitrage(DlgTradeBase* frame);
    ~DlgSubTradeArbitrage() override;

    // ---- what the frame asks ----
    bool canSelectItem(const SelItemKey& item) const;
    bool isCodeLocked() const override { return m_cmbArb.isLocked(); }
    void setSelItemKey(const SelItemKey& item) override;
    void disableTrade() override;
    void enableTrade() override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    // The quote box's prices are the legs', not the spread's: nothing to take.
    void onQuotePriceClicked(uint8_t, double) {}
    int32_t getTitleRowHeight() const { return kRowHeight; }
    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;

    // ---- the form's operations ----
    // True when the order was started, at the spread price its button shows.
    bool startOrder(char direction, char offsetFlag);
    void updatePrices();
    void showTypedPrice();
    void resetPrice();
    // The combo's spread price for a direction (typed or from the quote).
    double getPrice(char direction);
    // The button that sends this direction and offset ('0' open, else close);
    // its painted price is the order's spread price.
    ButtonTextNumericLR& priceButton(char direction, char offsetFlag);
    // The volume field's value; 0 (and the field back at its last valid value)
    // for text that is no volume.
    int32_t readVolume();
    // The range field in ticks: empty is 0; text that is no number in range
    // puts the field back at its last valid value, which counts.
    int32_t readRangeTicks();
    void setVolume(int32_t volume);
    // Empty: no over-price.
    void clearRange();

    // ---- controls, for the frame and the tests ----
    CmbArbCodes& arbCombo() { return m_cmbArb; }
    CmbPrice2549& priceCombo() { return m_cmbPrice; }
    IntSpin& rangeEdit() { return m_range; }
    IntSpin& volumeEdit() { return m_volume; }
    ButtonTextNumericLR& buyOpenButton() { return m_btnBuyOpen; }
    ButtonTextNumericLR& sellOpenButton() { return m_btnSellOpen; }
    ButtonTextNumericLR& sellCloseButton() { return m_btnSellClose; }
    ButtonTextNumericLR& buyCloseButton() { return m_btnBuyClose; }
    VXButtonView* quickButton(size_t n) { return n < 5 ? m_quick[n] : nullptr; }
    DlgLegInfos& legList() { return m_legs; }
    LegPriorityBtns& priorityButtons() { return m_priority; }

    // ---- callbacks ----
    void onButtonClicked(VXButtonView* button) override;
    void onCodeChanged(VXUIBase* view, const CodeKey* key) override;
    void onCmbPriceTypeChanged(CmbPriceBase* combo, uint8_t type) override;
    void onCmbPriceValueChanged(CmbPriceBase* combo) override;

protected:
    // Starts a confirmed spread order in the engine; false when the engine
    // refused it (the engine logs why).
    virtual bool startArbOrder(ArbInsertOrderInfoEx& order);

private:
    int32_t px(double units) const;
    void message(const wchar_t* text);
    // The four buttons show a buy and a sell price with the spread's decimals.
    void showPrices(double buy, double sell);
    // The spread position the frame's item names; null for any other item.
    std::shared_ptr<const class ArbPosInfo> selectedArbPosition() const;
    bool checkLegs(ArbInsertOrderInfoEx& order, const ArbCodeInfo& arb, char offsetFlag, int32_t volume);

    Label<L"套利"> m_lblArb{this};
    CmbArbCodes m_cmbArb{this, this};
    Label<L"价差"> m_lblPrice{this};
    CmbPrice2549 m_cmbPrice{this, this};
    VXLabelContentConstT<L"价差范围 ±"> m_lblRange{this};
    IntSpin m_range{this};
    Label<L"委托价"> m_lblOrderPrice{this};
    VXLabelContentConstT<L"对手价"> m_lblOrderKind{this};
    Label<L"数量"> m_lblVolume{this};
    IntSpin m_volume{this};
    _ButtonNumeric<L"1", 1> m_q1{this, this};
    _ButtonNumeric<L"5", 5> m_q5{this, this};
    _ButtonNumeric<L"10", 10> m_q10{this, this};
    _ButtonNumeric<L"15", 15> m_q15{this, this};
    _ButtonNumeric<L"20", 20> m_q20{this, this};
    VXButtonView* m_quick[5] = {&m_q1, &m_q5, &m_q10, &m_q15, &m_q20};
    ButtonTextNumericLRT<L"买多"> m_btnBuyOpen{this, this};
    ButtonTextNumericLRT<L"卖空"> m_btnSellOpen{this, this};
    ButtonTextNumericLRT<L"平多"> m_btnSellClose{this, this};
    ButtonTextNumericLRT<L"平空"> m_btnBuyClose{this, this};
    DlgLegInfos m_legs{this, this};
    LegPriorityBtns m_priority{this};
};
