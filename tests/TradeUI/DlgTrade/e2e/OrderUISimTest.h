#pragma once
// The order panels against the simulated broker, headless, with the local
// store ("local.db") the rules queue themselves with attached on demand.

#include <memory>

#include "Halvane/LocalData/LocalData.h"
#include "tests/TradeUI/DlgTrade/e2e/GateSimFixture.h"

namespace vxtest {

class OrderUISimTest : public GateSimTest {
protected:
    void TearDown() override {
        AccountMgr::getInstance().attachStore(nullptr);
        GateSimTest::TearDown();
    }
    LocalData& attachStore() {
        store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        return *store;
    }

    TempDir storeFolder;
    std::unique_ptr<LocalData> store;
};

}  // namespace vxtest
