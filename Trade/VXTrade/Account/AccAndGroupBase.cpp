#include "Trade/VXTrade/Account/AccAndGroupBase.h"

#include "Halvane/MsgCenter/CompanyMsgCenter.h"

FieldValue AccAndGroupBase::getMoneyValue(int fieldId, bool riskRatioReciprocal) const {
    switch (fieldId) {
        case kFieldID: return FieldValue::ofUInt64(getID());
        case kFieldShowName: return FieldValue::ofOwnedWText(getShowName());
        default: return m_money.getValue(fieldId, riskRatioReciprocal);
    }
}

void AccAndGroupBase::postEvent(uint32_t eventId) const {
    // The event holds the object until the UI has taken it.
    auto self = std::const_pointer_cast<SelAccGroupBase>(shared_from_this());
    CompanyMsgCenter::getInstance().postAccGroupMsg(SelAccGroup(std::move(self)), eventId);
}
