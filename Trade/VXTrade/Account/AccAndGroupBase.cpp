#include "Trade/VXTrade/Account/AccAndGroupBase.h"

#include "Halvane/MsgCenter/CompanyMsgCenter.h"

FieldValue AccAndGroupBase::getMoneyValue(int fieldId, bool riskRatioReciprocal,
                                          const MoneyInfo::Snapshot& money) const {
    switch (fieldId) {
        case kFieldID: return FieldValue::ofUInt64(getID());
        case kFieldShowName: return FieldValue::ofOwnedWText(getShowName());
        default: return money.getValue(fieldId, riskRatioReciprocal);
    }
}

// The event holds the object until the UI has taken it. An object whose last
// owner is gone (being destroyed) has nobody left to tell: no event.
SelAccGroup AccAndGroupBase::selfSel() const {
    return SelAccGroup(std::const_pointer_cast<SelAccGroupBase>(weak_from_this().lock()));
}

void AccAndGroupBase::postEvent(uint32_t eventId) const {
    if (SelAccGroup sel = selfSel()) CompanyMsgCenter::getInstance().postAccGroupMsg(sel, eventId);
}

void AccAndGroupBase::postEvent(uint32_t eventId, std::shared_ptr<const void> payload) const {
    if (SelAccGroup sel = selfSel()) CompanyMsgCenter::getInstance().postAccGroupEvent(sel, eventId, std::move(payload));
}
