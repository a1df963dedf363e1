// The trades panel over a day at the simulated broker: its rows equal the
// broker's trade records of the account (id, price, volume, time), a new fill
// shows without any action, and the filters split futures from options; for
// a group of two accounts, the fills of the group's orders in both, sorted
// by account name on request.

#include <algorithm>
#include <compare>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "OrderGridSimFixture.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"

namespace vxtest {
namespace {

struct TradeRow {
    std::wstring id;
    double price = 0;
    std::wstring volume, time;
    std::wstring account;  // read only where the grid shows the column
    friend auto operator<=>(const TradeRow&, const TradeRow&) = default;
    friend std::ostream& operator<<(std::ostream& os, const TradeRow& r) {
        return os << testing::PrintToString(r.account) << ":" << testing::PrintToString(r.id) << "/"
                  << testing::PrintToString(r.price) << "/" << testing::PrintToString(r.volume) << "/"
                  << testing::PrintToString(r.time);
    }
};

class TradeReportSim : public OrderGridSim {
protected:
    static std::wstring trimmed(const wchar_t* t) {
        std::wstring s = t ? t : L"";
        s.erase(0, s.find_first_not_of(L' '));
        return s;
    }
    static std::vector<TradeRow> shown(DlgReportTrade& grid) {
        std::vector<TradeRow> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) {
            auto text = [&](int32_t field) {
                VXCellValue v;
                return trimmed(grid.getCellText(r, field, v));
            };
            out.push_back({text(66), std::wcstod(text(114).c_str(), nullptr), text(113), text(116),
                           grid.findCol(8103) >= 0 ? text(8103) : L""});
        }
        return out;
    }
    // The broker's trades of the account, newest first; options only, futures only, or all.
    std::vector<TradeRow> broker(const std::shared_ptr<Account>& a, int kind, bool named = false) {
        std::vector<TradeRow> out;
        const auto trades = front.broker().trades();
        for (auto it = trades.rbegin(); it != trades.rend(); ++it) {
            if (std::string(it->InvestorID) != a->getUserId()) continue;
            const bool isOption = std::string(it->InstrumentID).find("-C-") != std::string::npos;
            if ((kind == 1 && isOption) || (kind == 2 && !isOption)) continue;
            const std::string id(it->TradeID);
            out.push_back({trimmed(std::wstring(id.begin(), id.end()).c_str()), it->Price, std::to_wstring(it->Volume),
                           std::wstring(it->TradeTime, it->TradeTime + std::strlen(it->TradeTime)),
                           named ? a->getShowName() : L""});
        }
        return out;
    }
    static std::vector<TradeRow> sorted(std::vector<TradeRow> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(TradeReportSim, TheRowsEqualTheBrokersTradesAndNewFillsShowAtOnce) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    DlgReportTrade grid;
    grid.loadHeaderT("成交编号,66,100,2|成交价,114,80,2|成交量,113,60,2|成交时间,116,80,2|");
    ASSERT_TRUE(tradeDay(a));
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 1 && shown(grid) == broker(a, 0); }))
        << ::testing::PrintToString(shown(grid)) << " vs " << ::testing::PrintToString(broker(a, 0));
    // An option fill, with no action on the panel.
    ASSERT_TRUE(start(a, '0', 1, 52, "m2409-C-3000"));
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 2 && shown(grid) == broker(a, 0); }))
        << ::testing::PrintToString(shown(grid));
    struct Step {
        int32_t item, kind;
    } steps[] = {{DlgReportTrade::Menu::kOptionsOnly, 2}, {DlgReportTrade::Menu::kFuturesOnly, 1},
                 {DlgReportTrade::Menu::kFuturesOnly, 0}};
    for (const Step& s : steps) {
        grid.onMenuCommand(s.item);
        EXPECT_EQ(shown(grid), broker(a, s.kind)) << s.kind;
        EXPECT_EQ(shown(grid).size(), s.kind == 0 ? 2u : 1u) << s.kind;
    }
}

// A group of u1 and u2 with two group orders filled at the broker: the rows
// are the broker's trades of both investors, each with its account's name,
// appearing without any action on the panel; sorted by the account column
// each account's rows come together in the order of the names, the rows
// themselves unchanged.
TEST_F(TradeReportSim, AGroupListsBothMembersTradesSortedByAccountName) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 10}}, 3800, 3200);
    makeGroup(a, b);
    selector->setGroupSelAccGroup(SelAccGroup(group));
    run();
    DlgReportTrade grid;
    grid.loadHeaderT("账号,8103,110,1|成交编号,66,100,2|成交价,114,80,2|成交量,113,60,2|成交时间,116,80,2|");
    ASSERT_EQ(grid.getRowCount(), 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(startLimitOrder<GroupSmartOrder>(SelAccGroup(group), "rb2410", '0', '0', 1, 3500));
    const auto atBroker = [&] {
        std::vector<TradeRow> rows = broker(a, 0, true);
        for (TradeRow& r : broker(b, 0, true)) rows.push_back(std::move(r));
        return sorted(std::move(rows));
    };
    ASSERT_TRUE(uiEventually([&] { return atBroker().size() == 4 && sorted(shown(grid)) == atBroker(); }))
        << ::testing::PrintToString(shown(grid)) << " vs " << ::testing::PrintToString(atBroker());

    grid.setSort(0, kSortAsc);
    const std::vector<TradeRow> rows = shown(grid);
    EXPECT_EQ(sorted(rows), atBroker());
    std::vector<std::wstring> names;
    for (const TradeRow& r : rows) names.push_back(r.account);
    std::wstring first = a->getShowName(), second = b->getShowName();
    ASSERT_NE(first, second);
    if (second < first) std::swap(first, second);
    EXPECT_EQ(names, (std::vector<std::wstring>{first, first, second, second}));
}

}  // namespace
}  // namespace vxtest
