/*
 * Holds what the price combo needs whatever its list of types: the relays to the owner, the price
 * rules and the edit. The edit keeps no price type of its own; it looks up its combo and asks
 * getPriceType whether its text is a typed number or the name of a type. Changes run from the edit
 * to the combo and through the relays to the owner. Typing and stepping both have the combo switch
 * to a typed price before the text changes.
 */
#include "Halvane/Controls/CmbPriceBase.h"

#include <cmath>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

void CmbPriceBase::onCmbPriceEditText(VXUIBase* edit) {
    if (m_owner) m_owner->onCmbPriceEditText(edit);
}
void CmbPriceBase::onCmbPriceEditSetFocus(VXUIBase* edit) {
    if (m_owner) m_owner->onCmbPriceEditSetFocus(edit);
}
void CmbPriceBase::onCmbPriceEditKillFocus(VXUIBase* edit) {
    if (m_owner) m_owner->onCmbPriceEditKillFocus(edit);
}
void CmbPriceBase::onCmbPriceValueChanged(VXUIBase*) {
    if (m_owner) m_owner->onCmbPriceValueChanged(this);
}
void CmbPriceBase::onCmbPriceTypeChanged(VXUIBase*, uint8_t type) {
    if (m_owner) m_owner->onCmbPriceTypeChanged(this, type);
}

bool CmbPriceBase::refusesMarketPrice(const CodeKey& key) {
    const CodeInfoPtr info = key ? key.getCodeInfo() : nullptr;
    if (!info) return false;
    if (info->exchangeType == ET_SHFE || info->exchangeType == ET_INE) return true;
    const CodeKey trade = key.getTradeCodeKey();
    const TradeCodeKey* tk = trade.asTradeCodeKey();
    // A combination is recognised by an '&' in its trade code, as in "A&B".
    if (tk && tk->text().find('&') != std::string_view::npos) return true;
    return (info->commodityType & CT_OPTION) && info->exchangeType != ET_CZCE;
}

double CmbPriceBase::priceOfType(bool buy, uint8_t type, const QuoteData& quote) {
    switch (type) {
    case 1:
    case 2:
    case 4: {
        // 挂单价 queues on its own side; the others take the opposite side.
        const bool ask = type == 4 ? !buy : buy;
        const AskBidLevel& l = quote.askBid[0];
        const double price = ask ? l.askPrice : l.bidPrice;
        const int32_t volume = ask ? l.askVolume : l.bidVolume;
        // A price of 0 is not missing by itself: 0 with a volume of 5 is returned as it stands,
        // while 0 with volume 0 gives the latest price.
        if (!isValidNumber(price) || (price == 0 && volume == 0)) return quote.getNewPrice();
        return price;
    }
    case kLimit: return 0;
    case 5: return quote.getNewPrice();
    case 6: return quote.upperLimitPrice;
    case 7: return quote.lowerLimitPrice;
    default: VX_ASSERT_FAIL(); return 0;
    }
}

CmbPriceBase* CmbPrice_Edit::combo() {
    VXUIBase* spin = getParent();
    auto* c = spin ? dynamic_cast<CmbPriceBase*>(spin->getParent()) : nullptr;
    if (!c) VX_ASSERT_FAIL();
    return c;
}

bool CmbPrice_Edit::inc(int32_t n) {
    if (n == 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    CmbPriceBase* c = combo();
    // Has to come before the base class steps, since the edit may still show a type's name. With
    // type 2, n = 1 first fills in the best ask and n = -1 the best bid, and the step then starts
    // from that number.
    if (!c || !c->stepPrice(n)) return false;
    const bool moved = VXEditPrice::inc(n);
    if (isFocus()) beginInput();
    return moved;
}

void CmbPrice_Edit::onBeforeEdit() {
    VXEditPrice::onBeforeEdit();
    if (CmbPriceBase* c = combo()) c->onEditBeforeChange();
}

void CmbPrice_Edit::onTextChanged() {
    VXEditPrice::onTextChanged();
    CmbPriceBase* c = combo();
    // Under another type the text is only a name, so changing it is no change of the typed value.
    if (c && c->getPriceType() == CmbPriceBase::kLimit) c->onCmbPriceValueChanged(this);
}

void CmbPrice_Edit::onSetFocus() {
    VXEditPrice::onSetFocus();
    CmbPriceBase* c = combo();
    if (!c) return;
    if (c->getPriceType() != CmbPriceBase::kLimit) selAll();
    c->onCmbPriceEditSetFocus(this);
}

void CmbPrice_Edit::onKillFocus() {
    CmbPriceBase* c = combo();
    if (c && c->getPriceType() == CmbPriceBase::kLimit) {
        // The typed text becomes the price; a type's name is no number to take.
        VXEditPrice::onKillFocus();
        endInput();
    } else {
        VXEdit::onKillFocus();
    }
    if (c) c->onCmbPriceEditKillFocus(this);
}

void CmbPrice_Edit::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::MouseWheel && info) {
        // inc asserts on 0, so a wheel message without movement is dropped before it gets there.
        if (info->value != 0) inc(info->value);
        return;
    }
    VXEditPrice::onMouse(code, pt, info);
    CmbPriceBase* c = combo();
    if (!c) return;
    if (code == WndMsg::LButtonDown) c->toggleList();
    else if (code == WndMsg::LButtonUp && c->getPriceType() != CmbPriceBase::kLimit) selAll();
}

void CmbPrice_Edit::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code == WndMsg::KeyDown && (key == VK_RETURN || key == VK_ESCAPE)) {
        // Both keys leave the edit by the same path, so Escape does not bring back an earlier
        // price.
        killFocus();
        return;
    }
    if (code == WndMsg::KeyDown && (key == VK_UP || key == VK_DOWN)) {
        inc(key == VK_UP ? 1 : -1);
        return;
    }
    VXEditPrice::onKeyboard(code, key, info);
}
