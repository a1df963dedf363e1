#include "Trade/VXTrade/Account/SelAccGroupBase.h"

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"

std::shared_ptr<Account> SelAccGroupBase::toAccount() {
    return getType() == kAccount ? std::dynamic_pointer_cast<Account>(shared_from_this()) : nullptr;
}

std::shared_ptr<AccGroup> SelAccGroupBase::toAccGroup() {
    return getType() == kGroup ? std::dynamic_pointer_cast<AccGroup>(shared_from_this()) : nullptr;
}
