#pragma once
// An order panel's session with a simulated account, for the headless and the
// screen tests alike: the window group hands the frame the account and
// rb2410, and at the end lets go of the account before it logs out.

#include <memory>

#include "Trade/VXTrade/Account/Account.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/support/TestSupport.h"

namespace vxtest {

// The frame on the account with rb2410 chosen, as its window group hands
// them over.
template <class Frame>
void chooseRb2410(Frame& frame, const std::shared_ptr<Account>& a) {
    frame.setGroupSelAccGroup(SelAccGroup(a));
    SelItemKey item;
    item.kind = SelItemKey::KindCode;
    item.code = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
    frame.setSelItemKey(item);
}

// The window group lets go of the account, its orders end and the account
// lets go of its roots.
template <class Frame>
void logOutPanel(Frame& frame, const std::shared_ptr<Account>& a) {
    frame.setGroupSelAccGroup(SelAccGroup());
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

}  // namespace vxtest
