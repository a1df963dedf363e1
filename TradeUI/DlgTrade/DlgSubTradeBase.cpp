#include "TradeUI/DlgTrade/DlgSubTradeBase.h"

#include "TradeUI/DlgTrade/DlgTradeBase.h"

DlgSubTradeBase::DlgSubTradeBase(DlgTradeBase* frame) : VXUIBaseMouseLess<VXUIBase>(frame), m_frame(frame) {}

void DlgSubTradeBase::setSelItemKey(const SelItemKey&) { updateTradeEnabled(); }

void DlgSubTradeBase::onPreUserWndMsg(uint32_t id, const void*) {
    switch (id) {
    case 1045:
    case 1046:
    case 1047:
    case 1049: m_closeMode = false; break;
    case 1050:
        // A locked form ignores a position of another instrument.
        if (!isCodeLocked() || CodeKey::isSameCode(m_frame->getGroupSelItemKey().code, m_frame->getSelItemKey().code))
            m_closeMode = true;
        break;
    default: break;
    }
}

void DlgSubTradeBase::onUserWndMsg(uint32_t id, const void*) {
    if (id == 1047 || id == 1068 || id == 1069) updateTradeEnabled();
}

void DlgSubTradeBase::updateTradeEnabled() {
    if (m_frame->isTradable()) enableTrade();
    else disableTrade();
}
