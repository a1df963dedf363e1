#pragma once
// The accounts' simulator fixture with a headless UI thread the process hub can
// be handed to: what the report and panel tests against the simulated broker
// share. Each test ends with the hub stopped and detached.

#include <memory>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace vxtest {

class UiOrdersSimTest : public OrdersSimTest {
protected:
    UiOrdersSimTest() {
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        ui = std::make_unique<hubtest::TestApp>();
        EXPECT_EQ(ui->init(), 0);
    }
    ~UiOrdersSimTest() override {
        hub().stop();
        hub().attachUIThread(nullptr);
        hub().takePending();
        ui.reset();
        UIPlatform::install(nullptr);
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    // Hands the hub to the UI thread; after the simulator fixture's set-up.
    void attachHub() {
        hub().takePending();
        hub().attachUIThread(&ui->uiThread());
    }

    std::unique_ptr<hubtest::TestApp> ui;
};

}  // namespace vxtest
