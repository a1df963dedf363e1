#pragma once
// The futures order form shared by the three-key and keyboard panels: account
// or group, instrument with its lock, hedge flag, volume with quick volumes,
// price type or typed price with over-price ticks, order condition, close
// priority, the position line, the latest order returns, the fee line and the
// condition and options buttons. It follows its frame's item and the window
// group's account, switches itself on only while the frame is tradable, keeps
// the maximum volumes, positions and fees current from the account's answers
// (relayed by the frame as hub messages), and hands the subclass the values it
// builds an order from. The subclass supplies the two opening buttons, its own
// part below the form and the submission. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Halvane/Controls/CmbPriceBaseT.h"
#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/Controls/ComboCodeShown.h"
#include "Halvane/Controls/ComboCodeView.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgTrade/DlgPosVolInfo.h"
#include "TradeUI/DlgTrade/DlgSubTradeBase.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXCtrl/List/VXListViewVert.h"

// A volume typed as text: digits only, 1 to 2147483647. Anything else
// ("", "abc", "-3", "1e12", "3000000000") has no volume.
std::optional<int32_t> parseOrderVolume(const std::wstring& text);

// A price an order can carry: finite, within ±1e18 and not the smallest
// normal double some feeds send as a marker; 0 (the market price) passes.
bool isSendablePrice(double price);

class DlgSubTradeFutureBase : public DlgSubTradeBase,
                              public VXButtonView::INotify,
                              public VXListView::INotify,
                              public ComboCodeView_INotify,
                              public ComboAccAndGroups::INotify,
                              public CmbPriceBase::INotify,
                              public ComboHedgeTypes::INotify {
public:
    static constexpr int32_t kWidth = 416;
    static constexpr int32_t kRowHeight = 24, kRowPitch = 32, kTitleRowHeight = 24;

    // An integer edit whose text never holds a number out of its range: text
    // beyond it (or not a number) goes back to the last value it held.
    class IntEdit : public VXEditNumeric {
    public:
        using VXEditNumeric::VXEditNumeric;
        bool clampValue(double& value) override;
        void onTextChanged() override;
        // The value, or none for text that is no integer in the range.
        std::optional<int32_t> readValue();
        // Puts the last valid value back into the text.
        void restoreLastValid();
        void setLastValid(int32_t v) { m_lastValid = v; }
        int32_t lastValid() const { return m_lastValid; }

    private:
        int32_t m_lastValid = 0;
    };

    // The volume and over-price spin edits: focus changes go to the form,
    // Enter or Escape drops the focus.
    class SpinEdit : public VXSpinEditT<IntEdit> {
    public:
        SpinEdit(DlgSubTradeFutureBase* form, int32_t minimum, int32_t initial);
        void onSpinEditSetFocus() override { m_form->onSpinEditFocus(this); }
        void onSpinEditKillFocus() override { m_form->onSpinEditFocusLost(this); }
        void onSpinEditKey(uint32_t code, uint32_t key) override;
        // Sets the value and its text.
        void setInt(int32_t v);

    private:
        DlgSubTradeFutureBase* m_form;
    };

    class CmbHedgeTypes : public ComboHedgeTypes {
    public:
        using ComboHedgeTypes::ComboHedgeTypes;
    };

    // "平今优先" (0) and "平昨优先" (1).
    class ListClosePriority : public VXComboBoxListCheck {
    public:
        using VXComboBoxListCheck::VXComboBoxListCheck;
        int32_t getRowCount() override { return 2; }
        std::wstring getRowText(int32_t row) override;
        int32_t getCurRow() override { return m_type; }
        uint8_t m_type = 0;
    };
    class CmbClosePriority : public VXUIBaseFrame<VXComboBoxViewBaseT<ListClosePriority>> {
    public:
        using VXUIBaseFrame::VXUIBaseFrame;
        uint8_t getType() { return dropList().m_type; }
        void setType(uint8_t type);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;
    };

    // The latest order returns of every account, newest first, each row in
    // its coloured pieces.
    class ListLastOrderInfo : public VXListViewVert {
    public:
        explicit ListLastOrderInfo(VXUIBase* parent) : VXListViewVert(parent, nullptr) {}
        int32_t getRowCount() override;
        int32_t getRowHeight(int32_t row) override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        SIZE getSize(int32_t width, int32_t height) override;
        // Row n's text as shown.
        std::wstring rowText(int32_t row) const;
    };

    // The instrument field, which answers what it shows to the trader.
    using CodeCombo = ComboCodeShownT<CmbCodeLockT<ComboCodeT<ComboCodeView>>>;
    template <FixedStringT Text, int32_t Value>
    using QuickButton = _ButtonNumeric<Text, Value, ButtonBorderRadiusView>;

    // buy and sell: the subclass's opening buttons (its own members, built
    // after this form; only their addresses are kept here).
    DlgSubTradeFutureBase(DlgTradeBase* frame, VXButtonView* buy, VXButtonView* sell);
    ~DlgSubTradeFutureBase() override;

    // ---- what the frame asks ----
    bool canSelectItem(const SelItemKey& item) const;
    bool isCodeLocked() const override { return m_cmbCode.isLocked(); }
    void setSelItemKey(const SelItemKey& item) override;
    void disableTrade() override;
    void enableTrade() override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onLayoutModeChanged(bool narrow) override;
    void updateTradeEnabled() override;
    void onQuotePriceClicked(uint8_t row, double price);
    int32_t getTitleRowHeight() const { return kTitleRowHeight; }
    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onWndCreated() override;
    void onVisibleChanged(bool shown) override;

    // ---- the form's own operations ----
    virtual void resetOrderParams();
    virtual void onHedgeTypeChanged(char hedge);
    virtual void onSpinEditFocus(VXSpinEditBase*) {}
    virtual void onSpinEditFocusLost(VXSpinEditBase*) {}
    virtual int32_t getPartHeight() = 0;
    virtual int32_t layoutPart(int32_t left, int32_t right, int32_t top) = 0;
    virtual void refreshPositions();
    virtual void updatePrice() = 0;

    void cancelSelItemOrderAll(int32_t logType);
    void resetPrice();
    void resetVolume();
    void setPriceType(uint8_t type);
    int32_t getLongPosVolume();
    int32_t getShortPosVolume();
    void reenableOpenButtons();
    void queryMaxVolumes();
    void updateFeeLine();
    // The fee line's text for the current selection, instrument and quote.
    std::wstring feeText();

    // ---- the values an order is built from ----
    const SelAccGroup& selection();
    char hedgeFlag() { return m_cmbHedge.getHedgeType() ? m_cmbHedge.getHedgeType() : '1'; }
    // The volume edit's value; 0 (and the edit back at its last valid value)
    // for text that is no volume.
    int32_t readVolume();
    uint8_t priceType() const { return m_cmbPrice.getPriceType(); }
    // 0 for the types that take no ticks (6, 7, 9).
    int32_t overPriceTicks();
    uint8_t closePriority() { return m_cmbClose.getType(); }
    // Direction, price type, volume, hedge, ticks, condition and the rules
    // (with the close priority) of an order for `code`; price and offset are
    // the caller's.
    InsertOrderInfoEx buildOrder(const CodeKey& code, char direction, bool attachRulesForAccount);
    // After a started order: "t2", "t3", the open buttons, closeMode, the frame.
    void afterOrderSent();
    // The price text is usable; else "请输入正确的下单价格" and the focus on
    // the price edit.
    bool checkPriceText();
    // The volume and over-price texts are values of their fields; else the
    // refusal naming the field ("数量：须为整数，“2.7”不是整数"), the focus on
    // that edit and false: the text is not put back to the last value unseen.
    bool checkVolumeText();
    // The instrument field names the frame's instrument (any case): a code
    // half typed ("rb24"), or emptied, is not what an order would go for.
    // Else "请输入合约" and false.
    bool checkCodeField();
    // The instrument field names the instrument (checkCodeField) and the
    // frame is still tradable. A click or key can come before the frame
    // hears that its instrument expired or left the catalogue, or that the
    // account logged out: then "请选择可交易合约" (or "账号未登录"), trading
    // goes off, and false.
    bool checkTradable();
    // The gate (asking when `confirm`), then the start, then the after-order
    // steps; true when the order started.
    bool submitOrder(InsertOrderInfoEx& order, const wchar_t* title, uint32_t logType, bool confirm);
    // 5301 ("网格交易") for an order that carries a grid rule, else `logType`.
    static uint32_t orderLogType(const InsertOrderInfoEx& order, uint32_t logType);

    // ---- controls, for the subclass and the tests ----
    CmbPriceFuture& priceCombo() { return m_cmbPrice; }
    SpinEdit& volumeEdit() { return m_volume; }
    SpinEdit& overPriceEdit() { return m_overPrice; }
    CodeCombo& codeCombo() { return m_cmbCode; }
    ComboAccAndGroups& accountCombo() { return m_cmbAcc; }
    CmbHedgeTypes& hedgeCombo() { return m_cmbHedge; }
    ComboOrderConditionTypes& conditionCombo() { return m_cmbCondition; }
    CmbClosePriority& closePriorityCombo() { return m_cmbClose; }
    DlgPosVolInfo& posVolInfo() { return m_posVol; }
    ListLastOrderInfo& lastOrders() { return m_lastOrders; }
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>& feeLine() { return m_fee; }
    VXButtonView& conditionButton() { return m_btnCondition; }
    VXButtonView& optionsButton() { return m_btnOption; }
    VXButtonView* quickButton(size_t n) { return n < 5 ? m_quick[n] : nullptr; }

    // ---- callbacks ----
    void onButtonClicked(VXButtonView* button) override;
    void onCodeChanged(VXUIBase* view, const CodeKey* key) override;
    void onAccGroupChanged(ComboAccAndGroups* combo, const SelAccGroupKey* key) override;
    void onCmbPriceValueChanged(CmbPriceBase*) override { updatePrice(); }
    void onCmbPriceTypeChanged(CmbPriceBase* combo, uint8_t type) override;
    void onHedgeTypeChanged(ComboHedgeTypes* combo) override;

protected:
    // Starts a confirmed order in the engine; false when it did not start.
    virtual bool startOrder(InsertOrderInfoEx& order, uint32_t logType);
    // An error box titled "错误提示" over this form's window.
    void showFormError(const wchar_t* text);
    int32_t px(double units) const;
    // The hedge of the frame's item (step 3 of taking an item); true when the
    // combo's value changed.
    bool applyItemHedge(const SelItemKey& item);

    VXButtonView* m_buy;
    VXButtonView* m_sell;

private:
    VXButtonConstT<L"条件单", ButtonBorderRadiusView> m_btnCondition{this, this};
    VXLabelContentConstT<L"账号"> m_lblAcc{this};
    VXLabelContentConstT<L"合约"> m_lblCode{this};
    VXLabelContentConstT<L"价格"> m_lblPrice{this};
    VXLabelContentConstT<L"数量"> m_lblVolume{this};
    ComboAccAndGroups m_cmbAcc{this, this};
    CodeCombo m_cmbCode{this, this};
    CmbPriceFuture m_cmbPrice{this, this};
    SpinEdit m_volume;
    CmbHedgeTypes m_cmbHedge{this, this};
    ComboOrderConditionTypes m_cmbCondition{this, nullptr};
    CmbClosePriority m_cmbClose{this};
    QuickButton<L"1", 1> m_q1{this, this};
    QuickButton<L"5", 5> m_q5{this, this};
    QuickButton<L"10", 10> m_q10{this, this};
    QuickButton<L"15", 15> m_q15{this, this};
    QuickButton<L"20", 20> m_q20{this, this};
    VXButtonView* m_quick[5] = {&m_q1, &m_q5, &m_q10, &m_q15, &m_q20};
    int32_t m_quickValue[5] = {1, 5, 10, 15, 20};
    VXLabelContentConstT<L"超价"> m_lblOver{this};
    SpinEdit m_overPrice;
    DlgPosVolInfo m_posVol;
    ListLastOrderInfo m_lastOrders{this};
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_fee{this};
    ButtonImageMultiState m_btnOption{this, this};
    int32_t m_exchange = -1;  // of the previous instrument
};
