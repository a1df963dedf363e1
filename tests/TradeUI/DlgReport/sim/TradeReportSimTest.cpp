// The trades panel over a day at the simulated broker: its rows equal the
// broker's trade records of the account (id, price, volume, time), a new fill
// shows without any action, and the filters split futures from options.

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "OrderGridSimFixture.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"

namespace vxtest {
namespace {

struct TradeRow {
    std::wstring id;
    double price = 0;
    std::wstring volume, time;
    friend bool operator==(const TradeRow&, const TradeRow&) = default;
    friend std::ostream& operator<<(std::ostream& os, const TradeRow& r) {
        return os << testing::PrintToString(r.id) << "/" << testing::PrintToString(r.price) << "/"
                  << testing::PrintToString(r.volume) << "/" << testing::PrintToString(r.time);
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
            out.push_back({text(66), std::wcstod(text(114).c_str(), nullptr), text(113), text(116)});
        }
        return out;
    }
    // The broker's trades of the account, newest first; options only, futures only, or all.
    std::vector<TradeRow> broker(const std::shared_ptr<Account>& a, int kind) {
        std::vector<TradeRow> out;
        const auto trades = front.broker().trades();
        for (auto it = trades.rbegin(); it != trades.rend(); ++it) {
            if (std::string(it->InvestorID) != a->getUserId()) continue;
            const bool isOption = std::string(it->InstrumentID).find("-C-") != std::string::npos;
            if ((kind == 1 && isOption) || (kind == 2 && !isOption)) continue;
            const std::string id(it->TradeID);
            out.push_back({trimmed(std::wstring(id.begin(), id.end()).c_str()), it->Price, std::to_wstring(it->Volume),
                           std::wstring(it->TradeTime, it->TradeTime + std::strlen(it->TradeTime))});
        }
        return out;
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

}  // namespace
}  // namespace vxtest
