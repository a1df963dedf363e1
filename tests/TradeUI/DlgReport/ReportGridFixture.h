#pragma once
// A headless UI thread with the hub attached (group 0 selects the books'
// account) over the books of one account whose orders are booked by hand.

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace reportgrid {

// The columns the position grid tests show.
inline constexpr const char* kPosColumns = "合约,63,90,1|买卖,270,40,0|持仓,135,60,2|止盈,8031,60,2|止损,8032,60,2|";

// Runs Python's csv module over an exported file (UTF-16, tabs) as a
// spreadsheet program reads it; one line per record, cells joined by "|".
inline std::string readBack(const std::string& folder, const std::string& path) {
    const std::string script = folder + "/read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                             "    for rec in csv.reader(f, delimiter='\\t'):\n"
                             "        print('|'.join(rec))\n";
    FILE* p = popen(("PYTHONIOENCODING=utf-8 python3 " + script + " " + path).c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// A DCE call's exercise request as the front reports it: pending ('n') or
// with the exchange's result; its local id is its exchange id too.
inline CTP_677::CThostFtdcExecOrderField execReport(const char* local, char result = 'n') {
    CTP_677::CThostFtdcExecOrderField r{};
    books::put(r.InstrumentID, "m2409-C-3000");
    books::put(r.ExchangeID, "DCE");
    books::put(r.ExecOrderRef, "1");
    books::put(r.ExecOrderLocalID, local);
    books::put(r.ExecOrderSysID, local);
    books::put(r.InsertTime, "09:31:00");
    r.Volume = 1;
    r.ActionType = '1';
    r.PosiDirection = '2';
    r.HedgeFlag = '1';
    r.OffsetFlag = '1';
    r.OrderSubmitStatus = '3';
    r.ExecResult = result;
    return r;
}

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
