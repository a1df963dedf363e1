#pragma once
// The account order grids against the simulated broker: a headless UI thread
// with the hub attached, group 0's selection set by a window of the test, and
// a scripted day of five orders (one resting, one part filled, one cancelled,
// one refused by the exchange, one on an option) placed through the
// smart-order entry. Rows are read back as the grids show them and as the
// broker books them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "VXCtrl/VXApp.h"
#include "tests/Halvane/MsgCenter/UiOrdersSimFixture.h"
#include "tests/support/TestSupport.h"

namespace vxtest {

constexpr const char* kColumns = "选,8071,30,0|委托号,65,70,2|合约,63,90,1|价格,129,80,2|成交量,113,60,2|状态,157,90,1|";
constexpr int32_t kColCheck = 0, kColId = 1, kColPrice = 3, kColTraded = 4, kColState = 5;

// One order as a grid shows it and as the broker books it.
struct Row {
    std::wstring id, traded, state;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << testing::PrintToString(r.id) << "/" << testing::PrintToString(r.traded) << "/"
                  << testing::PrintToString(r.state);
    }
};

class OrderGridSim : public UiOrdersSimTest {
protected:
    void SetUp() override {
        UiOrdersSimTest::SetUp();
        front.broker().setBook("m2409-C-3000", {{48, 4}}, {{52, 4}}, 100, 1);
        attachHub();
        selector = std::make_unique<hubtest::RecGroupWnd>();
    }
    void TearDown() override {
        // The group and the queued events hold the account: let go before
        // the accounts are ended.
        releaseGroup();
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        selector.reset();
        hub().attachUIThread(nullptr);
        ui->uiThread().clearEvents();
        UiOrdersSimTest::TearDown();
    }
    // The trade settings ("Trade" of "Global.json") the next actions read.
    void settings(const std::string& trade) {
        const std::string path = (std::filesystem::path(settingsDir.path()) / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }
    void run() { ui->uiThread().processEvents(); }
    // Two members in a group kept by the test; released at the end.
    std::shared_ptr<AccGroup> makeGroup(const std::shared_ptr<Account>& a, const std::shared_ptr<Account>& b) {
        group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
        for (const auto& m : {a, b}) {
            m->setGroup(group);
            group->_addAcc(m);
            members.push_back(m);
        }
        return group;
    }
    void releaseGroup() {
        if (!group) return;
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        group->groupOrders().clear();
        for (auto& m : members) m->setGroup(nullptr);
        members.clear();
        group.reset();
    }
    // Runs the UI thread until cond holds (bounded).
    template <class F>
    bool uiEventually(F&& cond) {
        return eventually([&] {
            run();
            return cond();
        });
    }

    // The scripted day; true when every order reached the state it is meant to.
    bool tradeDay(const std::shared_ptr<Account>& a) {
        queued = start(a, '0', 1, 3490);
        partFilled = start(a, '0', 2, 3500);  // takes the one lot offered
        cancelled = start(a, '0', 1, 3489);
        rejected = start(a, '0', 1, 3900);  // above the upper limit
        option = start(a, '0', 1, 50, "m2409-C-3000");
        if (!queued || !partFilled || !cancelled || !rejected || !option) return false;
        const auto placed = [](const std::shared_ptr<AccSmartOrder>& o) {
            return (finalOf(*o)->getFlags() & SmartOrderBase::kPlaced) != 0;
        };
        if (!eventually([&] { return placed(cancelled); })) return false;
        if (!a->cancelOrderByOrderKey(finalOf(*cancelled)->getOrderKey(), 104).empty()) return false;
        return eventually([&] {
            return placed(queued) && placed(option) && partFilled->recorder().getTradedVolume() == 1 &&
                   finalOf(*cancelled)->isEnd_s() && finalOf(*rejected)->isEnd_s() && brokerRows(a, 0).size() == 5 &&
                   listIds(*a, 0).size() == 5 && listIds(*a, 6).size() == 3;
        });
    }

    // The broker's orders of the account in the list kind's selection, newest
    // first (the account lists them so).
    std::vector<Row> brokerRows(const std::shared_ptr<Account>& a, int kind) {
        std::vector<Row> out;
        const auto orders = front.broker().orders();
        for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
            if (std::string(it->InvestorID) != a->getUserId()) continue;
            const bool isOption = std::string(it->InstrumentID).find("-C-") != std::string::npos;
            const bool live = it->OrderStatus == '1' || it->OrderStatus == '3';
            const int all = kind >= 6 ? 6 : 0;
            if (all == 6 && !live) continue;
            if (kind == all + 1 && isOption) continue;
            if (kind == all + 2 && !isOption) continue;
            out.push_back({std::to_wstring(it->BrokerOrderSeq), std::to_wstring(it->VolumeTraded),
                           toTextOrderStatus(it->OrderStatus)});
        }
        return out;
    }
    static std::wstring cell(AccOrderGridBase& grid, int32_t row, int32_t col) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, grid.getColFieldID(col), v);
        return t ? t : L"";
    }
    static std::vector<Row> gridRows(AccOrderGridBase& grid) {
        std::vector<Row> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r)
            out.push_back({cell(grid, r, kColId), cell(grid, r, kColTraded), cell(grid, r, kColState)});
        return out;
    }
    static int32_t rowOf(AccOrderGridBase& grid, const AccSmartOrder& order) {
        const std::wstring id = std::to_wstring(finalOf(order)->getOrderKey());
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r)
            if (cell(grid, r, kColId) == id) return r;
        return -1;
    }
    static void clickCheck(AccOrderGridBase& grid, int32_t row) {
        VXListRowContext ctx;
        ctx.row = row;
        VXGridCellContext cell;
        cell.col = kColCheck;
        grid.onItemMouse(ctx, cell, WndMsg::LButtonUp, POINT{});
    }

    TempDir settingsDir;
    std::unique_ptr<hubtest::RecGroupWnd> selector;  // group 0, whose selection the grids show
    std::shared_ptr<AccGroup> group;                 // made by makeGroup
    std::vector<std::shared_ptr<Account>> members;
    std::shared_ptr<AccSmartOrder> queued, partFilled, cancelled, rejected, option;
};

}  // namespace vxtest
