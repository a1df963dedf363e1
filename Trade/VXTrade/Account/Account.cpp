#include "Trade/VXTrade/Account/Account.h"

std::shared_ptr<TradeBase> Account::getSelf() {
    // Shares the account's ownership; the account lives in a shared pointer.
    return std::shared_ptr<TradeBase>(shared_from_this(), static_cast<TradeBase*>(this));
}
