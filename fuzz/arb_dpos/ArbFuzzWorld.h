#pragma once
// What the spread fuzz targets' rows name: a data folder, the trading day
// 20240612 and the accounts 2 ("u1") and 3 ("u2"); set up once a process.

#include <cstdlib>
#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "fuzz/support/FuzzSupport.h"

namespace vxfuzz {

inline void setUpArbWorld() {
    static const bool done = [] {
        setenv("LOCALAPPDATA", tempFolder().c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        TradeDates::getInstance().startNewTradingDayUnsafe(20240612);
        for (int i = 0; i < 2; ++i) {
            auto a = std::make_shared<Account>(AccountMgr::newAccID(), i ? "u2" : "u1", L"", "pw");
            AccountMgr::getInstance().addAcc(a, nullptr);
        }
        return true;
    }();
    (void)done;
}

}  // namespace vxfuzz
