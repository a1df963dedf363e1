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
    CompanyMsgCenter::getInstance().post(eventId, MsgAccKey{getType(), static_cast<int32_t>(getID())});
}
