// The trades panel over trades booked by hand: the rows are the account's
// trades newest first under the filter the menu switches, a group lists its
// members' trades and sorts them by account name, a new trade shows only
// after a reload message, a click leads the group without selecting a row,
// and the export holds the rows as shown.

#include <string>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/Json.h"
#include "VXUtility/Json/JValueMut.h"
#include "tests/support/TestSupport.h"

namespace {

using books::Trade;
using reportgrid::readBack;
using reportgrid::ReportGridTest;

constexpr const char* kColumns = "账号,8103,110,1|成交编号,66,100,2|合约,63,90,1|成交价,114,80,2|成交时间,116,80,2|";

class TradeReportTest : public ReportGridTest {
protected:
    TradedInfoPtr trade(const Trade& t, Account& acc) {
        return acc.positionSuit().trades().onTrade(books::tradeReport(t), nullptr);
    }
    TradedInfoPtr trade(const Trade& t) { return trade(t, *account); }
    static std::wstring cell(DlgReportTrade& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        std::wstring s = t ? t : L"";
        s.erase(0, s.find_first_not_of(L' '));
        return s;
    }
    // The trade ids shown, top to bottom.
    static std::vector<std::wstring> shownIds(DlgReportTrade& grid) {
        std::vector<std::wstring> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) out.push_back(cell(grid, r, 66));
        return out;
    }
    using Ids = std::vector<std::wstring>;
};

// A futures-only account under "只显示期权合约" is empty and all again on the
// second choice; with a combination, an option and an instrument the
// catalogue does not know, each step of the menu gives its list, the two
// filters switch directly, and the unknown instrument is kept only unfiltered.
TEST_F(TradeReportTest, TheFiltersPickTheirTradesAndSwitchDirectly) {
    trade({.id = "1", .time = "09:30:01"});
    DlgReportTrade grid;
    grid.loadHeaderT(kColumns);
    grid.onMenuCommand(DlgReportTrade::Menu::kOptionsOnly);
    EXPECT_EQ(grid.getRowCount(), 0) << "options only on a futures-only account";
    grid.onMenuCommand(DlgReportTrade::Menu::kOptionsOnly);
    EXPECT_EQ(shownIds(grid), Ids{L"1"});

    trade({.id = "2", .code = "SP m2409&m2501", .time = "09:30:02", .exchange = "DCE"});
    trade({.id = "3", .code = "m2409-C-3000", .time = "09:30:03", .exchange = "DCE"});
    trade({.id = "4", .code = "zz2409", .time = "09:30:04", .exchange = "DCE"});
    grid.reloadTrades();
    EXPECT_EQ(shownIds(grid), (Ids{L"4", L"3", L"2", L"1"})) << "newest first, unknown instrument kept";
    struct Step {
        int32_t item;
        Ids ids;
        bool futures, options;
    } steps[] = {
        {DlgReportTrade::Menu::kFuturesOnly, {L"1"}, true, false},  // the combination is gone
        {DlgReportTrade::Menu::kOptionsOnly, {L"3"}, false, true},  // straight from futures
        {DlgReportTrade::Menu::kOptionsOnly, {L"4", L"3", L"2", L"1"}, false, false},
        {DlgReportTrade::Menu::kFuturesOnly, {L"1"}, true, false},
        {DlgReportTrade::Menu::kFuturesOnly, {L"4", L"3", L"2", L"1"}, false, false},
    };
    for (const Step& s : steps) {
        vxtest::AssertCounter asserts;
        grid.onMenuCommand(s.item);
        EXPECT_EQ(shownIds(grid), s.ids) << s.item;
        EXPECT_EQ(grid.menu().isItemChecked(DlgReportTrade::Menu::kFuturesOnly), s.futures);
        EXPECT_EQ(grid.menu().isItemChecked(DlgReportTrade::Menu::kOptionsOnly), s.options);
        EXPECT_FALSE(grid.menu().isItemChecked(DlgReportTrade::Menu::kExport));
        // One record for the unknown instrument under a filter, none without.
        EXPECT_EQ(asserts.delta(), s.futures || s.options ? 1u : 0u) << s.item;
    }
}

// The rows are a snapshot: a new trade shows on 1057; one booked while the
// panel was hidden is not picked up by showing it, but by the next reload.
TEST_F(TradeReportTest, ANewTradeShowsAfterAReloadMessage) {
    trade({.id = "1", .time = "09:30:01"});
    DlgReportTrade grid;
    EXPECT_EQ(grid.getRowCount(), 1);
    trade({.id = "2", .time = "09:30:02"});
    EXPECT_EQ(grid.getRowCount(), 1) << "nothing before the message";
    grid.onUserWndMsg(kMsgTradesChanged, nullptr);
    EXPECT_EQ(shownIds(grid), (Ids{L"2", L"1"}));

    grid.hide();
    trade({.id = "3", .time = "09:30:03"});
    grid.onUserWndMsg(kMsgTradesChanged, nullptr);
    grid.show();
    EXPECT_EQ(grid.getRowCount(), 2) << "a hidden panel heard nothing";
    grid.onUserWndMsg(kMsgRecount, nullptr);
    EXPECT_EQ(shownIds(grid), (Ids{L"3", L"2", L"1"}));
}

// A group lists its members' trades; sorted by account name the two
// accounts' trades come apart; a group gets no menu.
TEST_F(TradeReportTest, AGroupSortsItsMembersTradesByAccountName) {
    auto other = std::make_shared<Account>(AccountMgr::newAccID(), "u0", L"", "pw");
    AccountMgr::getInstance().addAcc(other, nullptr);
    group = std::make_shared<AccGroup>(L"一组");
    group->_addAcc0(account);
    group->_addAcc0(other);
    const TradedInfoPtr trades[] = {trade({.id = "1", .time = "09:30:01"}, *account),
                                    trade({.id = "2", .time = "09:30:02"}, *other),
                                    trade({.id = "3", .time = "09:30:03"}, *account),
                                    trade({.id = "4", .time = "09:30:04"}, *other)};
    for (const TradedInfoPtr& t : trades) {
        ASSERT_TRUE(t);
        group->groupTrades().add(t->accountId, *t);
    }
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    DlgReportTrade grid;
    grid.loadHeaderT(kColumns);
    grid.reloadTrades();
    ASSERT_EQ(grid.getRowCount(), 4);
    EXPECT_FALSE(grid.openMenu());
    grid.setSort(0, kSortAsc);  // 账号
    std::vector<std::wstring> names;
    for (int32_t r = 0; r < 4; ++r) names.push_back(cell(grid, r, 8103));
    const std::wstring a = other->getShowName(), b = account->getShowName();
    ASSERT_LT(a, b);
    EXPECT_EQ(names, (Ids{a, a, b, b}));
    EXPECT_EQ(grid.cmpItem(8069, 0, 1), grid.cmpItem(8069, 1, 0) * -1) << "ids compare both ways";
    selector.setGroupSelAccGroup(SelAccGroup(account));
    run();
    account->setGroup(nullptr);
}

// A trade whose account the manager does not know: the account cells are
// empty without a record; a row beyond the list is an empty row with one.
TEST_F(TradeReportTest, UnknownAccountAndRowsBeyondTheList) {
    auto stranger = std::make_shared<Account>(AccountMgr::newAccID(), "u9", L"", "pw");  // not in the manager
    trade({.id = "7", .time = "09:30:07"}, *stranger);
    selector.setGroupSelAccGroup(SelAccGroup(stranger));
    run();
    DlgReportTrade grid;
    ASSERT_EQ(grid.getRowCount(), 1);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(cell(grid, 0, 8103), L"");
    EXPECT_EQ(cell(grid, 0, 8069), L"");
    EXPECT_EQ(cell(grid, 0, 8306), L"");
    EXPECT_EQ(cell(grid, 0, 66), L"7");
    EXPECT_EQ(grid.cmpItem(8103, 0, 0), DlgReportTrade::kCmpUndecided);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_FALSE(grid.getTradedInfoRef(5));
    EXPECT_EQ(asserts.delta(), 1u);
    selector.setGroupSelAccGroup(SelAccGroup());
    run();
    grid.reloadTrades();
    EXPECT_EQ(grid.getRowCount(), 0);
    EXPECT_EQ(grid.cmpItem(66, 0, 1), -128) << "nothing selected";
}

// A press hands the trade's instrument to the group; no row ever counts as
// selected and the arrow keys move nothing.
TEST_F(TradeReportTest, AClickLeadsTheGroupWithoutSelectingTheRow) {
    trade({.id = "1", .time = "09:30:01"});
    trade({.id = "2", .code = "m2409-C-3000", .time = "09:30:02", .exchange = "DCE"});
    DlgReportTrade grid;
    VXListRowContext ctx;
    ctx.row = 0;  // the option, newest
    EXPECT_FALSE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(selector.getGroupSelItemKey().code, option);
    EXPECT_FALSE(grid.isRowSelected(ctx));
    EXPECT_EQ(grid.getSelectedRow(), -1);
    ctx.row = 1;
    EXPECT_FALSE(grid.onListViewRowSelectChanging(ctx, WndMsg::KeyDown));
    EXPECT_EQ(selector.getGroupSelItemKey().code, option) << "the arrow keys move nothing";
    EXPECT_FALSE(grid.onListViewRowSelectChanging(ctx, WndMsg::RButtonDown));
    EXPECT_EQ(selector.getGroupSelItemKey().code, rb);
}

// "导出列表" writes the rows in the shown order under the shown filter, as
// Python's csv module reads them.
TEST_F(TradeReportTest, TheExportHoldsTheShownOrderAndFilter) {
    trade({.id = "1", .price = 3502, .time = "09:30:01"});
    trade({.id = "2", .code = "m2409-C-3000", .price = 12, .time = "09:30:02", .exchange = "DCE"});
    trade({.id = "3", .price = 3501, .time = "09:30:03"});
    DlgReportTrade grid;
    grid.loadHeaderT("成交编号,66,100,2|成交价,114,80,2|");
    grid.onMenuCommand(DlgReportTrade::Menu::kFuturesOnly);
    grid.setSort(1, kSortAsc);
    const std::string path = dir.str() + "/trades.csv";
    ASSERT_TRUE(grid.exportToFile(path));
    EXPECT_EQ(readBack(dir.str(), path),
              "成交编号|成交价|\n"
              "3|3501|\n"
              "1|3502|\n");
}

// The factory builds 2006 titled "成交"; its layout is the grid's own object.
TEST_F(TradeReportTest, TheFactoryBuildsThePanel) {
    registerReportPanels();
    const std::string layout = R"({"i":2006})";
    JDoc doc(layout.data(), layout.size());
    std::wstring title;
    VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTypeID(), 2006);
    EXPECT_EQ(title, L"成交");
    auto* grid = dynamic_cast<DlgReportTrade*>(panel);
    ASSERT_NE(grid, nullptr);
    grid->loadHeaderT("成交编号,66,100,2|");
    JDocMut out;
    out.create();
    panel->saveLayout(out);
    EXPECT_EQ(JsonText(out).text(), R"({"i":2006,"q":"66,100|"})");
    panel->releaseLife();
}

}  // namespace
