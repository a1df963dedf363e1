#pragma once
// The keyboard panel's order form: the futures order form with, below it, the
// "启动" switch of keyboard mode, four price buttons ("买多", "卖空", "平多",
// "平空") and "撤全部". While its switch is on this form owns keyboard mode:
// each matched shortcut runs one of its actions here. The mode pauses while
// one of the form's fields has the keyboard and while an action or a click
// may show a box, so keys typed there reach the field or the box. UI thread
// only.
//
// The form leaves keyboard mode as its destructor begins (releaseKeyboard),
// and its frame does so before any member is destroyed, so no key reaches a
// panel that is going.

#include <cstdint>

#include "Halvane/Controls/CheckSwitch.h"
#include "TradeUI/DlgTrade/ButtonTextNumeric.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXLabelView.h"

class DlgSubTradeKeyboard : public DlgSubTradeFutureBase, public TradeKeyboardOwner {
public:
    static constexpr int32_t kPartHeight = 306;
    static constexpr int32_t kButtonHeight = 35, kGap = 8, kCancelWidth = 80;
    // The light fill of a running mode.
    static constexpr VXColor kRunningFill{255, 235, 224};

    template <FixedStringT Label>
    using PriceButton = ButtonTextNumericLRVolumeT<Label>;

    explicit DlgSubTradeKeyboard(DlgTradeBase* frame);
    ~DlgSubTradeKeyboard() override;

    void onPaint(VXDC& dc, const RECT& clip) override;
    void disableTrade() override;
    void enableTrade() override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSpinEditFocus(VXSpinEditBase* spin) override;
    void onSpinEditFocusLost(VXSpinEditBase* spin) override;
    int32_t getPartHeight() override;
    int32_t layoutPart(int32_t left, int32_t right, int32_t top) override;
    void updatePrice() override;

    void onButtonClicked(VXButtonView* button) override;
    void onCodeEditSetFocus(VXUIBase* view) override;
    void onCodeEditKillFocus(VXUIBase* view) override;
    void onCmbPriceEditSetFocus(VXUIBase* edit) override;
    void onCmbPriceEditKillFocus(VXUIBase* edit) override;

    // An order at the price of the button of `direction`; true when it started.
    bool sendOrder(char direction, char offset, uint32_t logType);
    // The buy-open button's price for '0', the sell-open button's for '1'.
    double getPrice(char direction);
    // Enables the four order buttons by closeMode and the positions held.
    void updateTradeButtons();
    // Pauses (true) or resumes keyboard mode while this form owns it.
    void pauseKeyboard(bool on);
    void stopKeyboard();
    // Leaves keyboard mode, without a word, when this form owns it.
    void releaseKeyboard();

    // ---- keyboard mode's side ----
    VXUIBase* keyboardFrame() override;
    VXUIBase* keyboardView() override { return this; }
    void doKeyAction(const TradeShortKey& key) override;
    bool isKeyboardSwitchOn() const override { return m_switch.isChecked(); }
    void turnKeyboardSwitchOff() override;
    void repaintKeyboard() override;

    // Keyboard mode runs for this form: the switch is on and the mode is
    // owned here, neither paused nor without the focus.
    bool isKeyboardRunning() const;

    PriceButton<L"买多">& buyOpenButton() { return m_btnBuyOpen; }
    PriceButton<L"卖空">& sellOpenButton() { return m_btnSellOpen; }
    PriceButton<L"平多">& closeLongButton() { return m_btnCloseLong; }
    PriceButton<L"平空">& closeShortButton() { return m_btnCloseShort; }
    VXButtonView& cancelAllButton() { return m_btnCancelAll; }
    CheckSwitch& keyboardSwitch() { return m_switch; }
    VXUIBase& switchLabel() { return m_lblStart; }

private:
    // The form's field gained (true) or lost the keyboard.
    void onFieldFocus(bool gained);
    // Enables or disables a button, repainting it when it changed.
    static void enableButton(VXButtonView& b, bool on);

    VXLabelContentConstT<L"启动"> m_lblStart{this};
    CheckSwitch m_switch{this, this};
    PriceButton<L"买多"> m_btnBuyOpen{this, this};
    PriceButton<L"卖空"> m_btnSellOpen{this, this};
    PriceButton<L"平多"> m_btnCloseLong{this, this};
    PriceButton<L"平空"> m_btnCloseShort{this, this};
    VXButtonConstT<L"撤全部", ButtonRadiusView> m_btnCancelAll{this, this};
};
