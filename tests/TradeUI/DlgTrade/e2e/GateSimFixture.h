#pragma once
// The accounts' simulator fixture with what an order panel's gate needs around
// it: the headless panel set-up (platform, application, theme, boxes a
// recorder answers, the trade settings written as a user's "Global.json").

#include "Account/e2e/OrdersSimFixture.h"
#include "tests/TradeUI/DlgTrade/e2e/HeadlessPanelSim.h"

namespace vxtest {

class GateSimTest : public HeadlessPanelSim<OrdersSimTest> {};

}  // namespace vxtest
