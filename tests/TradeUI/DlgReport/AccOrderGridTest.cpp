// The account order grids over one account's orders booked by hand: rows are
// the account's lists in their order, the filters pick lists 1/2 and 7/8, a
// reload clears the selection and keeps the sort, a hidden grid hears nothing,
// a clicked order leads the group, and the check mark flips only while the
// order can be cancelled.

#include <string>
#include <vector>

#include <cstring>

#include "Halvane/MsgCenter/MsgIds.h"
#include "ReportGridFixture.h"
#include "VXUtility/Json/Json.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"

namespace {

using books::Order;
using reportgrid::ReportGridTest;

constexpr const char* kColumns =
    "选,8071,30,0|委托号,65,70,2|合约,63,90,1|买卖,270,40,0|价格,129,80,2|成交量,113,60,2|状态,157,90,1|";

class AccOrderGridTest : public ReportGridTest {
protected:
    // A scripted day: a queued order, a part fill, a cancel, a rejection and
    // an option order, one second apart.
    void bookDay() {
        book({.seq = 1, .status = '3', .time = "09:30:01", .sysId = "      1001"});
        book({.seq = 2, .direction = '1', .status = '1', .traded = 2, .time = "09:30:02", .sysId = "      1002"});
        book({.seq = 3, .code = "m2409", .status = '5', .time = "09:30:03", .exchange = "DCE", .sysId = "      1003"});
        book({.seq = 4, .submit = '4', .status = '5', .time = "09:30:04", .sysId = ""});
        book({.seq = 5, .code = "m2409-C-3000", .status = '3', .time = "09:30:05", .exchange = "DCE",
              .sysId = "      1005"});
    }
    // The order keys (broker sequence) shown, top to bottom.
    template <class Grid>
    static std::vector<int32_t> shownSeqs(Grid& grid) {
        std::vector<int32_t> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) out.push_back(grid.getRowKey(r).id);
        return out;
    }
    std::vector<int32_t> accountList(int kind) {
        std::vector<int32_t> out;
        const AccountBase::OrderKeysView view = account->getOrderKeys(kind);
        std::shared_lock lock(*view.lock);
        for (const auto& k : *view.list) out.push_back(k.id);
        return out;
    }
    static std::wstring cell(AccOrderGridBase& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }
};

// Every list kind: the grid's rows are the account's list of that kind, in
// its order; the filters switch between the lists and back.
TEST_F(AccOrderGridTest, RowsAreTheAccountsListsInTheirOrder) {
    bookDay();
    AccOrderGrid all;
    RevocableOrderGrid live;
    all.reloadOrders();
    live.reloadOrders();
    ASSERT_EQ(accountList(0).size(), 5u);
    EXPECT_EQ(shownSeqs(all), accountList(0));
    EXPECT_EQ(shownSeqs(live), accountList(6));
    EXPECT_EQ(shownSeqs(live).size(), 3u) << "the queued, the part-filled and the option order";
    struct Step {
        AccOrderGrid* grid;
        int32_t item, kind;
    } steps[] = {
        {&all, 8, 1}, {&all, 9, 2}, {&all, 9, 0}, {&all, 8, 1}, {&all, 8, 0}, {&all, 3, 0},
        {&live, 8, 7}, {&live, 9, 8}, {&live, 8, 7}, {&live, 8, 6},
    };
    for (const Step& s : steps) {
        s.grid->toggleFilter(s.item);
        EXPECT_EQ(s.grid->listKind(), s.kind) << "item " << s.item;
        EXPECT_EQ(shownSeqs(*s.grid), accountList(s.kind)) << "kind " << s.kind;
    }
    all.toggleFilter(9);
    EXPECT_EQ(shownSeqs(all), (std::vector<int32_t>{5}));
    all.toggleFilter(8);
    EXPECT_EQ(shownSeqs(all).size(), 4u);
    // Cells come from the order, else from its instrument.
    all.loadHeaderT(kColumns);
    all.toggleFilter(8);
    ASSERT_EQ(all.getRowCount(), 5);
    const std::vector<int32_t> seqs = shownSeqs(all);
    const int32_t row = static_cast<int32_t>(std::find(seqs.begin(), seqs.end(), 2) - seqs.begin());
    EXPECT_EQ(cell(all, row, 65), L"2");
    EXPECT_EQ(cell(all, row, 113), L"2");
    EXPECT_EQ(cell(all, row, 63), L"rb2410");
}

// A group or nothing selected: no rows.
TEST_F(AccOrderGridTest, NoAccountSelectedGivesNoRows) {
    bookDay();
    AccOrderGrid grid;
    selector.setGroupSelAccGroup(SelAccGroup());
    grid.reloadOrders();
    EXPECT_EQ(grid.getRowCount(), 0);
    EXPECT_TRUE(grid.getRowKey(0).id == 0);
}

// 1051 reloads: the selection goes, the sort column and direction stay and
// order the new rows too.
TEST_F(AccOrderGridTest, AReportClearsTheSelectionAndKeepsTheSort) {
    bookDay();
    AccOrderGrid grid;
    grid.loadHeaderT(kColumns);
    grid.reloadOrders();
    const int32_t seqCol = 1;  // 委托号
    grid.setSort(seqCol, kSortAsc);
    EXPECT_EQ(shownSeqs(grid), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    grid.selectAt(2, WndMsg::LButtonDown, false, true);
    EXPECT_EQ(grid.selectedKeys().size(), 3u);
    book({.seq = 6, .status = '3', .time = "09:30:06", .sysId = "      1006"});
    grid.onUserWndMsg(kMsgOrdersChanged, nullptr);
    EXPECT_TRUE(grid.selectedKeys().empty());
    EXPECT_EQ(grid.getSortDir(), kSortAsc);
    EXPECT_EQ(shownSeqs(grid), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// Hidden, the grid is off the hub: an order report changes nothing until it
// is shown, which reloads.
TEST_F(AccOrderGridTest, AHiddenGridFollowsNothingAndReloadsWhenShown) {
    VXUIBase parent;
    auto* grid = parent.addNewChild<AccOrderGrid>();
    grid->reloadOrders();
    EXPECT_EQ(grid->getRowCount(), 0);
    grid->hide();
    EXPECT_FALSE(hub().wndMsgCenter().isRegistered(grid, kMsgOrdersChanged));
    grid->selectAt(-1, WndMsg::LButtonDown, false, false);
    bookDay();  // posts 1051, heard by nobody
    run();
    grid->show();
    EXPECT_TRUE(hub().wndMsgCenter().isRegistered(grid, kMsgOrdersChanged));
    EXPECT_EQ(grid->getRowCount(), 5);

    // The group still hands its account's events to a hidden member: it
    // drops them, so its selection stays until it is shown again.
    grid->selectAt(0, WndMsg::LButtonDown, false, false);
    grid->hide();
    book({.seq = 6, .status = '3', .time = "09:30:06", .sysId = "      1006"});
    run();
    EXPECT_EQ(grid->selectedKeys().size(), 1u) << "a hidden grid reloads nothing";
    grid->show();
    EXPECT_TRUE(grid->selectedKeys().empty());
    EXPECT_EQ(grid->getRowCount(), 6);
}

// A click on an exchange order hands its instrument and hedge to the group.
TEST_F(AccOrderGridTest, AClickedOrderLeadsTheGroup) {
    bookDay();
    AccOrderGrid grid;
    grid.reloadOrders();
    const std::vector<int32_t> seqs = shownSeqs(grid);
    const int32_t optionRow = static_cast<int32_t>(std::find(seqs.begin(), seqs.end(), 5) - seqs.begin());
    VXListRowContext ctx;
    ctx.row = optionRow;
    EXPECT_TRUE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(selector.getGroupSelItemKey().code, option);
}

// The check mark flips on a cancellable order only, and lives in the order.
TEST_F(AccOrderGridTest, TheCheckMarkFlipsOnlyWhileCancellable) {
    bookDay();
    AccOrderGrid grid;
    grid.loadHeaderT(kColumns);
    grid.reloadOrders();
    const std::vector<int32_t> seqs = shownSeqs(grid);
    for (int32_t seq : {1, 3}) {
        const int32_t row = static_cast<int32_t>(std::find(seqs.begin(), seqs.end(), seq) - seqs.begin());
        VXListRowContext ctx;
        ctx.row = row;
        VXGridCellContext cell;
        cell.col = 0;  // 选
        grid.onItemMouse(ctx, cell, WndMsg::LButtonUp, POINT{});
        const auto order = account->getOrderInfoByKey({OrderRowKey::kExchange, seq, 0});
        ASSERT_TRUE(order);
        EXPECT_EQ(order->isChecked(), seq == 1) << seq;
    }
}

// The column layout survives a save and a load ("q": id and width of each
// shown column in order); a garbage text, an unknown id and an overlong
// number change nothing.
TEST_F(AccOrderGridTest, ColumnLayoutRoundTripAndGarbageText) {
    AccOrderGrid grid;
    grid.loadHeaderT(kColumns);
    grid.toggleColItemVisible(1);  // 委托号 hidden
    grid.moveCol(0, 2);
    grid.setColWidth(0, 77);
    JDocMut out;
    out.create();
    grid.saveLayout(out);
    JDoc back;
    back = out;
    const std::string q = back["q"].toStr();
    EXPECT_EQ(q, grid.toText());
    AccOrderGrid again;
    again.loadHeaderT(kColumns);
    const std::string json = R"({"q":")" + q + R"("})";
    JDoc doc(json.data(), json.size());
    again.loadLayout(JObj(doc.root()));
    EXPECT_EQ(again.toText(), q);
    ASSERT_EQ(again.getColCount(), grid.getColCount());
    for (int32_t c = 0; c < grid.getColCount(); ++c) EXPECT_EQ(again.getColFieldID(c), grid.getColFieldID(c));

    for (const char* garbage : {R"({"q":"a,b|,,|9999999999,1|"})", R"({"q":"424242,50|"})", R"({"q":7})"}) {
        AccOrderGrid g;
        g.loadHeaderT(kColumns);
        const std::string before = g.toText();
        JDoc d(garbage, std::strlen(garbage));
        g.loadLayout(JObj(d.root()));
        EXPECT_EQ(g.toText(), before) << garbage;
    }
}

}  // namespace
