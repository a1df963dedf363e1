/*
 * Turns clicks on the large price and cancel buttons into opening, closing and cancelling of
 * futures orders for the item selected in the frame. updatePrice writes a price into the buttons
 * by price type, and getPrice reads it back when an order is built, so a priced order uses the
 * value last put on a button. Opening and closing both go through the form's checks, a price test
 * and buildOrder before submit. A close that finds several positions hands them to the shared
 * position menu and finishes in onListViewRowClicked. The close button's enabled state follows the
 * held volume.
 */
#include "TradeUI/DlgTrade/DlgSubTradeThree.h"

#include <cfloat>
#include <cmath>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "TradeUI/DlgTrade/MenuPositionList.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// '0' is the long side and '1' the short one. Any other value means that no side is chosen, and
// the callers then look at every position of the instrument instead of one.
bool itemHasDirection(const SelItemKey& item) {
    const char d = static_cast<char>(item.direction);
    return d == '0' || d == '1';
}

}  // namespace

// ---- the price button ----

void DlgSubTradeThree::ButtonTextNumeric::onPaint(VXDC& dc, const RECT&) {
    const ButtonStyle* s = buttonStyle();
    if (!s) return;
    RECT r = getRect();
    drawBk(dc, getBkColor(*s), r);
    const float k = scaleX();
    // The line sits at 0.382 of the height, cut to whole pixels: a button 78 pixels high gives
    // 29.796, so the line is drawn 29 pixels below the top. The price fills the part above it and
    // the label the part below.
    const int32_t lineY = r.top + static_cast<int32_t>(0.382 * (r.bottom - r.top));
    // The line's colour by state, each falling back to the next when unset.
    VXColor line = s->frame;
    // The tests run from weakest to strongest state and a later one overwrites an earlier one, so
    // a disabled button keeps its disabled line even while the mouse is over it.
    if (isHot() && !s->frameHot.isNone()) line = s->frameHot;
    if (isPressed() && !s->framePressed.isNone()) line = s->framePressed;
    if (isDisabled() && !s->frameDisabled.isNone()) line = s->frameDisabled;
    if (!line.isNone())
        dc.drawLine(r.left + static_cast<int32_t>(8 * k), lineY, r.right - static_cast<int32_t>(8 * k), lineY, line);
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    dc.setTextColor(getTextColor(*s));
    const VXFontRes* old = dc.selectFont(s->font.getFont(dpi()));
    RECT top{r.left, r.top, r.right, lineY};
    dc.drawTextW(priceText().c_str(), static_cast<int>(priceText().size()), &top, kFormat);
    // Without a trade style there is no second font, and the label is drawn in the same font as
    // the price.
    if (m_trade) dc.selectFont(m_trade->second.getFont(dpi()));
    wchar_t buffer[16];
    RECT bottom{r.left, lineY, r.right, r.bottom};
    dc.drawTextW(getText(buffer, 16), -1, &bottom, kFormat);
    dc.selectFont(old);
}

// ---- the form ----

DlgSubTradeThree::DlgSubTradeThree(DlgTradeBase* frame) : DlgSubTradeFutureBase(frame, &m_btnBuy, &m_btnSell) {
    MainThemes& theme = MainThemes::getInstance();
    m_btnBuy.setTradeStyle(&theme.buyButtonLarge);
    m_btnSell.setTradeStyle(&theme.sellButtonLarge);
    m_btnClose.setTradeStyle(&theme.payoutLarge);
    m_btnCancelLatest.setButtonStyle(&theme.removeButton1);
    m_btnCancelAll.setButtonStyle(&theme.removeButton2);
    // The form's own, not this panel's: a new panel starts with trading off.
    DlgSubTradeFutureBase::disableTrade();
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnClose), static_cast<VXButtonView*>(&m_btnCancelAll),
                            static_cast<VXButtonView*>(&m_btnCancelLatest)})
        b->disable();
}

// The position menu is a singleton that outlives the panel and was given this form as its
// listener, so the form has to be withdrawn before its memory goes.
DlgSubTradeThree::~DlgSubTradeThree() { MenuPositionList::getInstance().releaseListener(this); }

void DlgSubTradeThree::disableTrade() {
    DlgSubTradeFutureBase::disableTrade();
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnClose), static_cast<VXButtonView*>(&m_btnCancelAll),
                            static_cast<VXButtonView*>(&m_btnCancelLatest)})
        if (!b->isDisabled()) {
            b->disable();
            b->repaint();
        }
}

void DlgSubTradeThree::enableTrade() {
    DlgSubTradeFutureBase::enableTrade();
    // The close button is left out of the loop below because trading being on is not enough for
    // it: it also needs a held volume.
    _updateCloseButton();
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnCancelAll), static_cast<VXButtonView*>(&m_btnCancelLatest)})
        if (b->isDisabled()) {
            b->enable();
            if (!b->isHidden()) b->repaint();
        }
}

// For a selection that is missing or not logged in, a positions message ends here and does not
// reach the base form. Other messages pass straight through.
void DlgSubTradeThree::onUserWndMsg(uint32_t id, const void* payload) {
    if (id == kMsgPositionsQueried) {
        const SelAccGroup& sel = selection();
        // Positions of an account that is not logged in say nothing current.
        if (!sel || !sel.get()->isLogined()) return;
        _updateCloseButton();
        if (!isHidden()) repaint();
    }
    DlgSubTradeFutureBase::onUserWndMsg(id, payload);
}

int32_t DlgSubTradeThree::getPartHeight() { return px(kPartHeight); }

int32_t DlgSubTradeThree::layoutPart(int32_t left, int32_t, int32_t top) {
    const int32_t w = px(kButtonWidth), h = px(kButtonHeight), gap = px(kButtonGap);
    const auto place = [](VXUIBase& v, const RECT& rect) {
        if (!(v.getRect() == rect)) v.setRect(rect);
    };
    place(m_btnBuy, RECT{left, top, left + w, top + h});
    place(m_btnSell, RECT{left + (w + gap), top, left + (w + gap) + w, top + h});
    place(m_btnClose, RECT{left + 2 * (w + gap), top, left + 2 * (w + gap) + w, top + h});
    const int32_t x = left + 3 * (w + gap);
    // The two cancel buttons share the height of one large button. At scale 1 that is (78 - 8) / 2
    // = 35 each with the gap of 8 between them; when the division leaves a pixel over, the lower
    // button takes it.
    const int32_t half = (h - gap) / 2;
    place(m_btnCancelLatest, RECT{x, top, x + w, top + half});
    place(m_btnCancelAll, RECT{x, top + half + gap, x + w, top + h});
    return top + h;
}

// Must run whenever the item, the price type, the quote or the typed price changes, because the
// orders take their price from the buttons and not from the quote.
void DlgSubTradeThree::updatePrice() {
    const SelItemKey& item = frame()->getSelItemKey();
    const CodeInfoPtr info = item.code ? item.getCodeInfo() : nullptr;
    const QuoteDataPtr quote = info ? TradeQuotes::find(item.code.getTradeCodeKey()) : nullptr;
    if (!info || !quote) {
        m_btnBuy.clear();
        m_btnSell.clear();
        m_btnClose.clear();
        return;
    }
    const uint8_t d = info->priceDecimals;
    uint8_t type = priceType();
    const auto all = [&](double p) {
        m_btnBuy.setValue(p, d);
        m_btnSell.setValue(p, d);
        m_btnClose.setValue(p, d);
    };
    switch (type) {
    case 1:
        m_btnBuy.clear();
        m_btnSell.clear();
        m_btnClose.clear();
        return;
    // These types have one price for both sides, so direction 0 is passed and all three buttons
    // show the same value.
    case 5:
    case 6:
    case 7: all(quote->getPrice(type, 0)); return;
    case 2:
    case 4:
    case 9:
    case 10: {
        const double buy = quote->getPrice(type, '0');
        const double sell = quote->getPrice(type, '1');
        m_btnBuy.setValue(buy, d);
        m_btnSell.setValue(sell, d);
        // The close button shows the price of the side that would close the selected position.
        // With no side chosen that is not known yet, so it shows the newest price.
        switch (static_cast<char>(item.direction)) {
        case '1': m_btnClose.setValue(buy, d); break;  // closing a short buys
        case '0': m_btnClose.setValue(sell, d); break;
        case 0: m_btnClose.setValue(quote->getNewPrice(), d); break;
        default: break;
        }
        return;
    }
    case CmbPriceBase::kLimit: break;
    default: VX_ASSERT_FAIL(); break;
    }
    // The limit type ends up here: all three buttons repeat the price typed in the combo's edit.
    all(priceCombo().edit().getValue());
}

// A market order carries price 0. The buttons are cleared for that type, so the type has to be
// tested before any button is read.
double DlgSubTradeThree::getPrice(uint8_t type, char direction) {
    if (type == 1) return 0;
    if (direction == '0') return m_btnBuy.value();
    if (direction == '1') return m_btnSell.value();
    VX_ASSERT_FAIL();
    return kNoButtonPrice;
}

// Stops at the first failed check and returns false. The price is fetched after the text checks,
// so a limit price has been checked as text before it is used as a number.
bool DlgSubTradeThree::_openOrder(char direction) {
    const SelAccGroup sel = selection();
    if (!sel) {
        showFormError(L"请选择账号");
        return false;
    }
    // The gate checks no expiry: an instrument that expired since the form
    // last looked would go to the broker.
    if (!checkTradable()) return false;
    if (!checkPriceText()) return false;
    if (!checkVolumeText()) return false;
    const uint8_t type = priceType();
    const double price = getPrice(type, direction);
    if (!isSendablePrice(price)) {
        showFormError(L"获取价格失败");
        return false;
    }
    InsertOrderInfoEx order = buildOrder(frame()->getSelItemKey().code, direction, true);
    order.offsetFlag = '0';
    order.price = price;
    return submit(order, L"下单确认：开仓", orderLogType(order, kLogUserThreeKeyOrder));
}

// Shared end of both ways to close: straight from the button, or after a choice in the position
// menu. A long ('0') is closed by selling ('1') and a short ('1') by buying ('0').
bool DlgSubTradeThree::sendClose(const CodeKey& code, const std::shared_ptr<PosInfoBase>& position) {
    if (!checkPriceText()) return false;
    if (!checkVolumeText()) return false;
    const char closeDirection = static_cast<char>(position->direction) == '1' ? '0' : '1';
    // The price comes from the buy or sell button of the closing side, not from the close button,
    // which may show the newest price while no side is chosen. Closing a long thus uses the sell
    // button's value.
    const double price = getPrice(priceType(), closeDirection);
    if (!isSendablePrice(price)) {
        showFormError(L"获取价格失败");
        return false;
    }
    InsertOrderInfoEx order = buildOrder(code, closeDirection, false);
    order.offsetFlag = '1';
    // The hedge type is that of the position being closed, which need not be the one set in the
    // form.
    order.hedgeFlag = static_cast<char>(position->hedge);
    order.price = price;
    return submit(order, L"下单确认：平仓", kLogUserThreeKeyOrder);
}

// Returns false also when the menu is opened, since no order has started at that point.
bool DlgSubTradeThree::_closeOrder() {
    const SelAccGroup sel = selection();
    if (!sel) {
        showFormError(L"请选择账号");
        return false;
    }
    const SelItemKey item = frame()->getSelItemKey();
    if (!DlgTradeBase::isValidItem(item) || !item.code) {
        showFormError(L"请选择合约");
        return false;
    }
    const CodeKey trade = item.code.getTradeCodeKey();
    if (!trade || !trade.asTradeCodeKey()) {
        showFormError(L"该合约无法交易");
        return false;
    }
    if (!checkTradable()) return false;
    std::shared_ptr<PosInfoBase> position;
    // The exact position of the selected side and hedge type is tried first. When it is not found,
    // the search widens to what the instrument holds.
    if (itemHasDirection(item)) position = selPosition(sel, PosKey(trade, item.direction, item.getFirstHedge()));
    if (!position) {
        std::vector<std::shared_ptr<PosInfoBase>> held;
        for (auto& p : selPositions(sel, trade, hedgeFlag()))
            if (p && p->tdVolume + p->ydVolume > 0) held.push_back(std::move(p));
        if (held.empty()) {
            showFormError(L"该合约没有持仓");
            return false;
        }
        // With a long of 3 and a short of 2 there are two candidates, so the trader has to choose.
        // The list is moved into the menu, and the click comes back through onListViewRowClicked.
        if (held.size() > 1) {
            MenuPositionList::getInstance().setPositions(std::move(held), getWnd(), this);
            return false;
        }
        position = held.front();
    }
    return sendClose(trade, position);
}

void DlgSubTradeThree::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    MenuPositionList& menu = MenuPositionList::getInstance();
    if (list != &menu) return;
    const std::shared_ptr<PosInfoBase> position = menu.getPosition(row);
    if (!position) return;
    // The menu stays open while the rest of the program runs, so the account may have been
    // deselected since _closeOrder checked it.
    if (!selection()) {
        showFormError(L"请选择账号");
        return;
    }
    sendClose(position->code, position);
}

void DlgSubTradeThree::_cancelLatest() {
    const SelAccGroup sel = selection();
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    const SelItemKey item = frame()->getSelItemKey();
    if (!DlgTradeBase::isValidItem(item) || !item.code) {
        showFormError(L"请选择合约");
        return;
    }
    const OrderKeyEx key = selLastRevocableOrder(sel, item.code.getTradeCodeKey());
    // An order is known by one of two kinds of number. Any other kind gives 0, which is treated as
    // nothing to cancel.
    const int32_t id = key.getKind() == OrderKeyEx::OrderID    ? key.getOrderID()
                       : key.getKind() == OrderKeyEx::OrderLID ? key.getOrderLID()
                                                               : 0;
    if (id == 0) {
        showFormError(L"当前合约无可撤委托");
        return;
    }
    if (!showConfirmCancelOrder(this, sel, key)) return;
    const std::wstring why = selCancelOrder(sel, key, kLogUserThreeKeyCancelLatest);
    if (!why.empty()) showFormError(why.c_str());
}

// Works out the volume that could be closed and switches the button on above zero. It repaints on
// a change of state, not on each call.
void DlgSubTradeThree::_updateCloseButton() {
    const SelAccGroup& sel = selection();
    const SelItemKey& item = frame()->getSelItemKey();
    int32_t volume = 0;
    if (sel && item.code) {
        const CodeKey trade = item.code.getTradeCodeKey();
        if (itemHasDirection(item)) {
            // With a side chosen, that one position counts. Otherwise today's and earlier volumes
            // of all positions are added: a long of 2 + 1 and a short of 4 give 7.
            volume = selPosVolume(sel, PosKey(trade, item.direction, item.getFirstHedge()));
        } else {
            // No side chosen: the close offers whatever the instrument holds.
            for (const auto& p : selPositions(sel, trade, hedgeFlag())) volume += p ? p->tdVolume + p->ydVolume : 0;
        }
    }
    if (volume <= 0) {
        if (!m_btnClose.isDisabled()) {
            m_btnClose.disable();
            m_btnClose.repaint();
        }
    } else if (m_btnClose.isDisabled()) {
        m_btnClose.enable();
        if (!m_btnClose.isHidden()) m_btnClose.repaint();
    }
}

void DlgSubTradeThree::onButtonClicked(VXButtonView* button) {
    if (button == &m_btnBuy) _openOrder('0');
    else if (button == &m_btnSell) _openOrder('1');
    else if (button == &m_btnClose) _closeOrder();
    else if (button == &m_btnCancelLatest) _cancelLatest();
    else if (button == &m_btnCancelAll) cancelSelItemOrderAll(kLogUserThreeKeyCancelAll);
    else DlgSubTradeFutureBase::onButtonClicked(button);
}
