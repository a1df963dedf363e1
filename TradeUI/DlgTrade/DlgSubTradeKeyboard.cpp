/*
 * Lets the trader open, close and cancel from priced buttons or shortcut keys on top of the shared
 * futures form. updatePrice puts the buying and selling prices on the four order buttons, and
 * getPrice reads an order's price back from them, so the buttons are state as well as display.
 * Clicks and keys meet in sendOrder, which checks the form, builds the order and submits it.
 * Keyboard mode lives in the TradeKeyboard singleton, which panels share, so this panel tests
 * ownership before it stops or releases the mode. The mode is paused while a field has the focus
 * and while an order or cancel action runs.
 */
#include "TradeUI/DlgTrade/DlgSubTradeKeyboard.h"

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// The shortcut actions this form runs. Scoped: the library's files share
// translation units in the unity build.
struct KeyboardAction {
    // doKeyAction matches key.action against these values. They are numbered by position, from
    // None at 0 and SendOrder at 1 to Stop at 13, so an entry inserted in the middle shifts the
    // meaning of each later number.
    enum : uint8_t {
        None = 0,
        SendOrder,
        CancelAll,
        VolumeUp,
        VolumeDown,
        PriceUp,
        PriceDown,
        CounterPrice,
        QueuePrice,
        FocusCode,
        FocusPrice,
        FocusVolume,
        NextOverPrice,
        Stop,
    };
    static constexpr uint8_t kCounterType = 2, kQueueType = 4;  // "对手价", "挂单价"
};

// Pauses keyboard mode for one action or click and resumes it after, so a box
// the action shows gets the keys.
class KeyboardPause {
public:
    // The pause and its resume are tied to the scope, so an early break or return after a refusal
    // still resumes the mode.
    explicit KeyboardPause(DlgSubTradeKeyboard& form) : m_form(form) { m_form.pauseKeyboard(true); }
    ~KeyboardPause() { m_form.pauseKeyboard(false); }
    KeyboardPause(const KeyboardPause&) = delete;
    KeyboardPause& operator=(const KeyboardPause&) = delete;

private:
    DlgSubTradeKeyboard& m_form;
};

}  // namespace

// The base gets the addresses of two buttons that are not constructed yet. It may keep them but
// must not use them before this body runs.
DlgSubTradeKeyboard::DlgSubTradeKeyboard(DlgTradeBase* frame)
    : DlgSubTradeFutureBase(frame, &m_btnBuyOpen, &m_btnSellOpen) {
    MainThemes& theme = MainThemes::getInstance();
    m_btnBuyOpen.setButtonStyle(&theme.buyButton.button);
    m_btnCloseShort.setButtonStyle(&theme.buyButton.button);
    m_btnSellOpen.setButtonStyle(&theme.sellButton.button);
    m_btnCloseLong.setButtonStyle(&theme.sellButton.button);
    m_btnCancelAll.setButtonStyle(&theme.removeButton2);
    // The form's own, not this panel's: a new panel starts with trading off
    // and out of keyboard mode.
    DlgSubTradeFutureBase::disableTrade();
    // Disabled directly rather than through enableButton, which would also repaint a button that
    // is not hidden.
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnBuyOpen), static_cast<VXButtonView*>(&m_btnSellOpen),
                            static_cast<VXButtonView*>(&m_btnCloseLong), static_cast<VXButtonView*>(&m_btnCloseShort),
                            static_cast<VXButtonView*>(&m_btnCancelAll)})
        b->disable();
    if (m_switch.isChecked()) stopKeyboard();
    m_switch.disable();
}

// Done here, while the switch and buttons still exist, because the singleton may hold this panel
// as its owner.
DlgSubTradeKeyboard::~DlgSubTradeKeyboard() { releaseKeyboard(); }

VXUIBase* DlgSubTradeKeyboard::keyboardFrame() { return frame(); }

void DlgSubTradeKeyboard::releaseKeyboard() {
    TradeKeyboard& kb = TradeKeyboard::getInstance();
    if (kb.owner() == this) leaveKeyboard();
}

void DlgSubTradeKeyboard::turnKeyboardSwitchOff() {
    m_switch.setChecked(false);
    if (!m_switch.isHidden()) m_switch.repaint();
}

void DlgSubTradeKeyboard::repaintKeyboard() {
    if (!isHidden()) repaint();
}

// All four conditions must hold, so the running look goes away during a pause or a loss of focus
// although the switch stays on.
bool DlgSubTradeKeyboard::isKeyboardRunning() const {
    const TradeKeyboard& kb = TradeKeyboard::getInstance();
    return m_switch.isChecked() && kb.owner() && !kb.isPaused() && !kb.isFocusLost();
}

void DlgSubTradeKeyboard::onPaint(VXDC& dc, const RECT& clip) {
    // The form paints first, so the running fill and border are laid over it.
    DlgSubTradeFutureBase::onPaint(dc, clip);
    if (!isKeyboardRunning()) return;
    const RECT r = getRect();
    const VXUITheme* theme = getCurrentTheme();
    const VXColor border = theme ? theme->pal(Pal::Brand) : VXColor();
    // A border colour of 0 is none.
    if (border.isNone()) dc.fillRectA(r, kRunningFill);
    else dc.drawRectFill(r, border, kRunningFill);
}

void DlgSubTradeKeyboard::enableButton(VXButtonView& b, bool on) {
    // A button already in the wanted state is left alone, so frequent position messages cause no
    // needless repaints.
    if (on == !b.isDisabled()) return;
    if (on) b.enable();
    else b.disable();
    if (!b.isHidden()) b.repaint();
}

void DlgSubTradeKeyboard::disableTrade() {
    DlgSubTradeFutureBase::disableTrade();
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnBuyOpen), static_cast<VXButtonView*>(&m_btnSellOpen),
                            static_cast<VXButtonView*>(&m_btnCloseLong), static_cast<VXButtonView*>(&m_btnCloseShort),
                            static_cast<VXButtonView*>(&m_btnCancelAll)})
        enableButton(*b, false);
    // The switch goes off before the mode stops: stopKeyboard repaints the panel, and
    // isKeyboardRunning must already be false by then. The switch is disabled last, once it is
    // off.
    if (m_switch.isChecked()) {
        turnKeyboardSwitchOff();
        stopKeyboard();
    }
    enableButton(m_switch, false);
}

void DlgSubTradeKeyboard::enableTrade() {
    // The form goes first, because updateTradeButtons then decides the final state of the opening
    // buttons, which close mode keeps disabled. The switch only becomes usable here; a mode ended
    // by disableTrade does not start again until the trader turns it on.
    DlgSubTradeFutureBase::enableTrade();
    updateTradeButtons();
    enableButton(m_btnCancelAll, true);
    enableButton(m_switch, true);
}

// Outside close mode both opening buttons are on, and each closing button follows its own side's
// position. In close mode only the side of the frame's item can be closed: for a long item
// (direction '0') with 3 long and 2 short, only the close-long button is enabled. The test is for
// not being 0, so a negative volume also leaves a closing button on.
void DlgSubTradeKeyboard::updateTradeButtons() {
    const int32_t longVolume = getLongPosVolume(), shortVolume = getShortPosVolume();
    if (isCloseMode()) {
        enableButton(m_btnBuyOpen, false);
        enableButton(m_btnSellOpen, false);
        const bool longItem = static_cast<char>(frame()->getSelItemKey().direction) == '0';
        enableButton(m_btnCloseLong, longItem && longVolume != 0);
        enableButton(m_btnCloseShort, !longItem && shortVolume != 0);
        return;
    }
    enableButton(m_btnBuyOpen, true);
    enableButton(m_btnSellOpen, true);
    enableButton(m_btnCloseLong, longVolume != 0);
    enableButton(m_btnCloseShort, shortVolume != 0);
}

void DlgSubTradeKeyboard::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgMaxOrderVolume:
        if (!payload) VX_ASSERT_FAIL();
        break;
    case kMsgPositionClick:
    case kMsgPositionDbClick: updateTradeButtons(); break;
    case kMsgPositionsQueried: {
        const SelAccGroup& sel = selection();
        // Positions of an account that is not logged in say nothing current.
        if (!sel || !sel.get()->isLogined()) return;
        enableButton(m_btnCloseLong, getLongPosVolume() != 0);
        enableButton(m_btnCloseShort, getShortPosVolume() != 0);
        if (!isHidden()) repaint();
        break;
    }
    default: break;
    }
    // Cases that break still reach the shared form, which does its own work for the same message.
    DlgSubTradeFutureBase::onUserWndMsg(id, payload);
}

int32_t DlgSubTradeKeyboard::getPartHeight() { return px(kPartHeight); }

// Needs the condition button and condition combo already placed, since the switch row is derived
// from their rectangles. Returns the bottom of the part, which is top plus two button heights and
// one gap.
int32_t DlgSubTradeKeyboard::layoutPart(int32_t left, int32_t right, int32_t top) {
    const auto place = [](VXUIBase& v, const RECT& rect) {
        if (!(v.getRect() == rect)) v.setRect(rect);
    };
    // The switch rides on the row of "条件单", from the condition combo's left edge.
    const RECT row = conditionButton().getRect();
    const int32_t rowHeight = row.bottom - row.top;
    const int32_t labelLeft = conditionCombo().getRect().left;
    const int32_t labelWidth = m_lblStart.getSize(0, 0).cx;
    place(m_lblStart, RECT{labelLeft, row.top, labelLeft + labelWidth, row.bottom});
    const int32_t switchLeft = labelLeft + labelWidth + px(kGap);
    place(m_switch, RECT{switchLeft, row.top, switchLeft + 2 * rowHeight, row.bottom});

    const int32_t h = px(kButtonHeight), gap = px(kGap), cancel = px(kCancelWidth);
    // The order buttons share what is left of the cancel button and its gap. With a width of 300
    // and a gap of 8, half is 146 and the second column starts at left + 154, ending at left +
    // 300. An odd remainder leaves one spare pixel before the cancel button, whose own left edge
    // works out at right - cancel.
    const int32_t width = right - cancel - gap - left;
    const int32_t half = (width - gap) / 2;
    const int32_t x2 = left + half + gap, y2 = top + h + gap;
    place(m_btnBuyOpen, RECT{left, top, left + half, top + h});
    place(m_btnCloseLong, RECT{x2, top, x2 + half, top + h});
    place(m_btnSellOpen, RECT{left, y2, left + half, y2 + h});
    place(m_btnCloseShort, RECT{x2, y2, x2 + half, y2 + h});
    place(m_btnCancelAll, RECT{left + width + gap, top, right, y2 + h});
    return y2 + h;
}

void DlgSubTradeKeyboard::updatePrice() {
    const SelItemKey& item = frame()->getSelItemKey();
    const CodeInfoPtr info = item.code ? item.getCodeInfo() : nullptr;
    const QuoteDataPtr quote = info ? TradeQuotes::find(item.code.getTradeCodeKey()) : nullptr;
    // Grouped by the direction of the order, not by open or close: closing a short buys, so it
    // shares the buying price, and closing a long shares the selling price.
    ButtonTextNumericLR* buys[] = {&m_btnBuyOpen, &m_btnCloseShort};
    ButtonTextNumericLR* sells[] = {&m_btnSellOpen, &m_btnCloseLong};
    const auto clearAll = [&] {
        for (ButtonTextNumericLR* b : buys) b->clear();
        for (ButtonTextNumericLR* b : sells) b->clear();
    };
    // Without an instrument or a quote, the old prices must not stay on the buttons, because
    // getPrice reads them.
    if (!info || !quote) {
        clearAll();
        return;
    }
    const uint8_t d = info->priceDecimals;
    const auto show = [&](double buy, double sell) {
        for (ButtonTextNumericLR* b : buys) b->setValue(buy, d);
        for (ButtonTextNumericLR* b : sells) b->setValue(sell, d);
    };
    const uint8_t type = priceType();
    switch (type) {
    // Type 1 has no price to show; sendOrder sends 0 for it and does not ask the buttons.
    case 1: clearAll(); return;
    case 5:
    case 6:
    case 7: {
        // These types give one price for both directions, so the four buttons show the same
        // number.
        const double p = quote->getPrice(type, 0);
        show(p, p);
        return;
    }
    case 2:
    case 4:
    case 9:
    // Here the price depends on the side, so the quote is asked once for buying ('0') and once for
    // selling ('1').
    case 10: show(quote->getPrice(type, '0'), quote->getPrice(type, '1')); return;
    case CmbPriceBase::kLimit: break;
    default: VX_ASSERT_FAIL(); break;
    }
    const double typed = priceCombo().edit().getValue();
    show(typed, typed);
}

// Reads the opening button of the direction, for closes too, since updatePrice gives the closing
// button of the same direction the same value. The result is as current as the last updatePrice.
double DlgSubTradeKeyboard::getPrice(char direction) {
    if (direction == '0') return m_btnBuyOpen.value();
    if (direction == '1') return m_btnSellOpen.value();
    VX_ASSERT_FAIL();
    return 0;
}

// Returns true only when the order started. The checks run from account to instrument to typed
// text, and the first refusal ends the call, so the trader sees one message at a time and nothing
// is built from unusable fields.
bool DlgSubTradeKeyboard::sendOrder(char direction, char offset, uint32_t logType) {
    if (!selection()) {
        showFormError(L"请选择账号");
        return false;
    }
    // Turning trading off also ends keyboard mode.
    if (!checkTradable()) return false;
    if (!checkPriceText()) return false;
    if (!checkVolumeText()) return false;
    const uint8_t type = priceType();
    const double price = type == 1 ? 0 : getPrice(direction);
    if (!isSendablePrice(price)) {
        showFormError(L"获取价格失败");
        return false;
    }
    InsertOrderInfoEx order = buildOrder(frame()->getSelItemKey().code, direction, true);
    // Offset '0' opens and anything above it closes.
    if (offset > '0') {
        // A close takes no more than the position the panel shows: a fill the
        // panel has not shown yet is not the trader's to close unseen.
        const int32_t shown = direction == '1' ? posVolInfo().longVolume() : posVolInfo().shortVolume();
        // A selling close is measured against the long position, a buying close against the short
        // one. With 5 typed and 3 shown, the order is refused with both numbers in the message;
        // with 0 shown, any volume is refused. A negative shown volume skips the comparison.
        if (shown >= 0 && order.volume > shown) {
            showFormError(fmt::format(L"平仓数量{}手大于持仓{}手", order.volume, shown).c_str());
            return false;
        }
    }
    order.offsetFlag = offset;
    order.price = price;
    const wchar_t* title = offset > '0' ? L"下单确认：平仓" : L"下单确认：开仓";
    return submitOrder(order, title, orderLogType(order, logType), Configs::getInstance().isConfirmKeyboardOrder());
}

void DlgSubTradeKeyboard::doKeyAction(const TradeShortKey& key) {
    switch (key.action) {
    case KeyboardAction::None: break;
    case KeyboardAction::SendOrder: {
        KeyboardPause pause(*this);
        // An empty side is answered here with its own message. sendOrder would refuse too, but by
        // comparing volumes.
        if (key.offsetFlag > '0') {
            // Closing a short buys; closing a long sells.
            if (key.direction == '0' && getShortPosVolume() == 0) {
                showFormError(L"该合约卖持仓为空");
                break;
            }
            if (key.direction == '1' && getLongPosVolume() == 0) {
                showFormError(L"该合约买持仓为空");
                break;
            }
        }
        sendOrder(key.direction, key.offsetFlag, kLogUserKeyboardOrderKey);
        break;
    }
    case KeyboardAction::CancelAll: {
        KeyboardPause pause(*this);
        cancelSelItemOrderAll(kLogUserKeyboardCancelAllKey);
        break;
    }
    case KeyboardAction::VolumeUp: volumeEdit().edit().inc(1); break;
    case KeyboardAction::VolumeDown: volumeEdit().edit().inc(-1); break;
    case KeyboardAction::PriceUp: priceCombo().edit().inc(1); break;
    case KeyboardAction::PriceDown: priceCombo().edit().inc(-1); break;
    case KeyboardAction::CounterPrice: setPriceType(KeyboardAction::kCounterType); break;
    case KeyboardAction::QueuePrice: setPriceType(KeyboardAction::kQueueType); break;
    // The focus cases take no KeyboardPause: focus landing in a field pauses the mode through
    // onFieldFocus, and that pause has to outlast the action, until the field loses the focus.
    case KeyboardAction::FocusCode: codeCombo().edit().setFocus(); break;
    case KeyboardAction::FocusPrice: priceCombo().edit().setFocus(); break;
    case KeyboardAction::FocusVolume:
        volumeEdit().setFocus();
        volumeEdit().edit().selAll();
        break;
    case KeyboardAction::NextOverPrice: {
        const std::optional<int32_t> v = overPriceEdit().edit().readValue();
        // Steps 0, 1, 2, 3, 4 and back to 0. Text that is no valid value, or a value above 4, also
        // starts again at 0.
        overPriceEdit().setInt(v && *v >= 0 && *v <= 3 ? *v + 1 : 0);
        break;
    }
    case KeyboardAction::Stop:
        turnKeyboardSwitchOff();
        stopKeyboard();
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

void DlgSubTradeKeyboard::pauseKeyboard(bool on) {
    TradeKeyboard& kb = TradeKeyboard::getInstance();
    // Acts on whichever panel owns the mode. The owner is looked up on each call because sendOrder
    // can turn trading off, and the mode with it, while a KeyboardPause is still alive; its resume
    // then has to cope with there being no owner.
    if (kb.owner()) {
        if (on) kb.pause();
        else kb.resume();
    }
    repaintKeyboard();
}

void DlgSubTradeKeyboard::stopKeyboard() {
    TradeKeyboard& kb = TradeKeyboard::getInstance();
    // Another panel's mode is not this one's to end.
    if (kb.owner() == this) kb.stop(frame());
    repaintKeyboard();
}

void DlgSubTradeKeyboard::onFieldFocus(bool gained) {
    // The switch test keeps typing in a panel that is out of keyboard mode from pausing the mode
    // of another panel.
    if (m_switch.isChecked()) pauseKeyboard(gained);
}

// Serves both the volume and the over-price edit, so the argument is not looked at.
void DlgSubTradeKeyboard::onSpinEditFocus(VXSpinEditBase*) { onFieldFocus(true); }
void DlgSubTradeKeyboard::onSpinEditFocusLost(VXSpinEditBase*) { onFieldFocus(false); }

void DlgSubTradeKeyboard::onCodeEditSetFocus(VXUIBase* view) {
    if (view == static_cast<VXUIBase*>(&codeCombo())) onFieldFocus(true);
}
void DlgSubTradeKeyboard::onCodeEditKillFocus(VXUIBase* view) {
    if (view == static_cast<VXUIBase*>(&codeCombo())) onFieldFocus(false);
}
// Compares against the edit inside the combo, not the combo itself, unlike the instrument field's
// callbacks.
void DlgSubTradeKeyboard::onCmbPriceEditSetFocus(VXUIBase* edit) {
    if (edit == static_cast<VXUIBase*>(&priceCombo().edit())) onFieldFocus(true);
}
void DlgSubTradeKeyboard::onCmbPriceEditKillFocus(VXUIBase* edit) {
    if (edit == static_cast<VXUIBase*>(&priceCombo().edit())) onFieldFocus(false);
}

void DlgSubTradeKeyboard::onButtonClicked(VXButtonView* button) {
    if (button == &m_switch) {
        // The switch flipped before this click reached the form.
        if (m_switch.isChecked()) TradeKeyboard::getInstance().start(this);
        else stopKeyboard();
        return;
    }
    struct Order {
        VXButtonView* button;
        char direction, offset;
    };
    // A close carries the direction opposite to the position it ends: closing a long is a sell
    // ('1'), closing a short a buy ('0').
    const Order orders[] = {{&m_btnBuyOpen, '0', '0'},
                            {&m_btnSellOpen, '1', '0'},
                            {&m_btnCloseLong, '1', '1'},
                            {&m_btnCloseShort, '0', '1'}};
    for (const Order& o : orders)
        if (button == o.button) {
            // Held until sendOrder returns, so it covers the refusal boxes and the confirmation as
            // well.
            KeyboardPause pause(*this);
            sendOrder(o.direction, o.offset, kLogUserKeyboardOrderClick);
            return;
        }
    if (button == &m_btnCancelAll) {
        KeyboardPause pause(*this);
        cancelSelItemOrderAll(kLogUserKeyboardCancelAllClick);
        return;
    }
    // Buttons that are not this panel's own, such as the quick volumes, belong to the shared form.
    DlgSubTradeFutureBase::onButtonClicked(button);
}
