#pragma once
// The account the manager creates for every saved account.

#include "Trade/VXTrade/Account/AccountBase.h"

class Account : public AccountBase {
public:
    using AccountBase::AccountBase;

    void setDefSelected(bool) override {}
    std::shared_ptr<TradeBase> getSelf() override;
};

using AccountRef = std::shared_ptr<Account>;
