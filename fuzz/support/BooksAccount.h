#pragma once
// The account whose books a fuzz target fills: a private data folder first
// (the account's files go below it), then the account, kept for the
// process's life.

#include <stdlib.h>

#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "fuzz/support/FuzzSupport.h"

namespace vxfuzz {

// `managed`: known to the account manager, as the books' look-ups of their
// account expect; a trading day other than 0 becomes the current one.
inline std::shared_ptr<Account> makeBooksAccount(bool managed, uint32_t tradingDay = 0) {
    setenv("LOCALAPPDATA", tempFolder().c_str(), 1);
    PathConfig::getInstance().chooseDataRoot();
    PathConfig::getInstance().setDataRoot();
    auto account = std::make_shared<Account>(managed ? AccountMgr::newAccID() : 7, "u1", L"", "pw");
    if (managed) AccountMgr::getInstance().addAcc(account, nullptr);
    if (tradingDay != 0) TradeDates::getInstance().startNewTradingDayUnsafe(tradingDay);
    return account;
}

}  // namespace vxfuzz
