/*
 * Keeps an order form's close mode and switches its trading on or off. The mode is settled before
 * the form handles a message, and the switch asks the frame's isTradable again each time.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgTrade/DlgSubTradeBase.h"

#include "TradeUI/DlgTrade/DlgTradeBase.h"

DlgSubTradeBase::DlgSubTradeBase(DlgTradeBase* frame) : VXUIBaseMouseLess<VXUIBase>(frame), m_frame(frame) {}

// The frame already stores the item, so nothing is kept here and only the trading state has to
// follow it.
void DlgSubTradeBase::setSelItemKey(const SelItemKey&) { updateTradeEnabled(); }

void DlgSubTradeBase::onPreUserWndMsg(uint32_t id, const void*) {
    switch (id) {
    case kMsgSelItemChanged:
    case kMsgSelItemAgain:
    case kMsgSelAccChanged:
    case kMsgPositionClick: m_closeMode = false; break;
    case kMsgPositionDbClick:
        // A locked form ignores a position of another instrument.
        if (!isCodeLocked() || CodeKey::isSameCode(m_frame->getGroupSelItemKey().code, m_frame->getSelItemKey().code))
            m_closeMode = true;
        break;
    default: break;
    }
}

void DlgSubTradeBase::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgSelAccChanged || id == kMsgAccLoggedIn || id == kMsgAccLoggedOut) updateTradeEnabled();
}

void DlgSubTradeBase::updateTradeEnabled() {
    if (m_frame->isTradable()) enableTrade();
    else disableTrade();
}
