#pragma once
// A headless UI thread with the hub attached (group 0 selects the books'
// account) over the books of one account whose orders are booked by hand.

#include <memory>

#include "Position/BooksFixture.h"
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
        account->clearOrders();
        tearDownBooks();
    }
    // One order report of the books' account, as the front sends it.
    void book(const books::Order& o, const char* statusMsg = "") {
        auto rec = books::orderReport(o);
        books::put(rec.StatusMsg, statusMsg);
        account->onRtnOrder(rec);
    }

    hubtest::RecGroupWnd selector;  // changes group 0's selection
};

}  // namespace reportgrid
