#pragma once
// The account's synchronous cancels waiting for their answer and its volume
// changes waiting for their cancellation; shared by the cancel and change
// files of the account only.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/Account/AccountBase.h"

struct AccountBase::ChangeState {
    struct SyncEntry {
        int32_t requestId = 0;
        SyncCancelCallback callback;
        CTP_677::CThostFtdcInputOrderActionField action{};
        uint64_t serial = 0;  // the time-out of this filing
    };
    mutable std::mutex syncLock;
    std::map<int32_t, SyncEntry> sync;  // by order key, at most one each
    uint64_t nextSerial = 0;

    struct VolumeChange {
        int32_t orderKey = 0;
        int32_t volume = 0;
        int32_t logType = 0;
        Timer timer;  // stops when the change goes
    };
    mutable std::shared_mutex volumeLock;
    std::vector<std::shared_ptr<VolumeChange>> volumes;  // by order key, ascending
};
