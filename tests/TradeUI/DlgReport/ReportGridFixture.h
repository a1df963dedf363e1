#pragma once
// A headless UI thread with the hub attached (group 0 selects the books'
// account) over the books of one account whose orders are booked by hand.

#include <memory>
#include <mutex>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace reportgrid {

class ReportGridTest : public hubtest::HubTest, public books::BooksEnv {
protected:
    using books::BooksEnv::account;  // the books' account, not the hub's maker

    ReportGridTest() { EXPECT_EQ(app->init(), 0); }
    void SetUp() override {
        setUpBooks();
        selector.setGroupSelAccGroup(SelAccGroup(account));
        run();
    }
    void TearDown() override {
        selector.setGroupSelAccGroup(SelAccGroup());
        if (group) {
            group->groupOrders().clear();
            account->setGroup(nullptr);
            group.reset();
        }
        account->clearOrders();
        tearDownBooks();
    }
    // A group order of the books' account's group (made at the first call),
    // filed in the group's lists without members: a buy of rb2410.
    GroupSmartOrderRef fileGroupOrder(int volume) {
        if (!group) {
            group = std::make_shared<AccGroup>(L"一组");
            account->setGroup(group);
            group->_addAcc0(account);
        }
        InsertOrderInfoEx r(rb, SelAccGroup(group));
        r.direction = '0';
        r.offsetFlag = '0';
        r.volume = volume;
        r.price = 3500;
        auto order = std::make_shared<GroupSmartOrder>(r, 3306, group);
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(order);
        return order;
    }
    // An opening fill of the books' account: its detail joins the positions.
    void openTrade(const books::Trade& t) {
        auto trade = suit().trades().onTrade(books::tradeReport(t), nullptr);
        ASSERT_TRUE(trade);
        auto detail = suit().dposInfos().onOpenTraded(*trade);
        suit().positions().onOpenTraded(detail, static_cast<uint32_t>(t.volume));
    }
    // One order report of the books' account, as the front sends it.
    void book(const books::Order& o, const char* statusMsg = "") {
        auto rec = books::orderReport(o);
        books::put(rec.StatusMsg, statusMsg);
        account->onRtnOrder(rec);
    }

    hubtest::RecGroupWnd selector;  // changes group 0's selection
    std::shared_ptr<AccGroup> group;  // made by fileGroupOrder
};

}  // namespace reportgrid
