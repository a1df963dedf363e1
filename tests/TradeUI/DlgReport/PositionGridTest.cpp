// The position-grid template over one account's positions opened by hand:
// the rows are the selected account's list of the grid's kind, live; cells
// come from the position, else its instrument; a click hands the position to
// the group and the row then counts as selected; a double click tells the
// group (1050) except on the stop-profit/loss cells; sorting asks the same
// sources as the text.

#include <algorithm>
#include <string>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgGroupReportBase.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "ReportGridFixture.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewSort.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderCtrlSort.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

namespace {

using books::Trade;
using reportgrid::kPosColumns;
using reportgrid::ReportGridTest;

using BarePositionGridStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<DlgReportBase<VXGridViewTextT<VXGridViewSort<
        VXListViewSel<VXListViewHover<VXHeaderCtrlSort<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>>>>>>>,
    kMsgQuotesUpdated, kMsgRecount, kMsgTrendArrived>;
using PositionGrid = DlgGroupReportBaseFun<BarePositionGridStack, FK_ReportPosition, Account,
                                           &AccountBase::getPosInfoCount, &AccountBase::getPosInfoByIndex>;

constexpr int32_t kPosColCode = 0, kPosColVolume = 2, kPosColStopProfit = 3;

class PositionGridTest : public ReportGridTest {
protected:
    void SetUp() override {
        ReportGridTest::SetUp();
        suit().setGenerated(true);
        // The group keeps a selected position's direction while it is held.
        MsgGroup::setPositionLookup([](const SelAccGroup& owner, const PosKey& key) {
            const std::shared_ptr<Account> acc = owner ? owner.get()->toAccount() : nullptr;
            const LocalPosInfoPtr pos = acc ? acc->getPosInfo(key) : nullptr;
            return pos && pos->getVolume() > 0;
        });
    }
    // An opening fill: its detail joins the positions.
    void open(const Trade& t) { openTrade(t); }
    // Long rb 2, short m2409 3, long on the option 1.
    void openDay() {
        open({.id = "1", .volume = 2});
        open({.id = "2", .code = "m2409", .direction = '1', .volume = 3, .price = 3000, .exchange = "DCE"});
        open({.id = "3", .code = "m2409-C-3000", .volume = 1, .price = 50, .exchange = "DCE"});
    }
    static std::wstring cell(PositionGrid& grid, int32_t row, int32_t col) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, grid.getColFieldID(col), v);
        return t ? t : L"";
    }
    static std::vector<std::wstring> column(PositionGrid& grid, int32_t col) {
        std::vector<std::wstring> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) out.push_back(cell(grid, r, col));
        return out;
    }
    static std::vector<uint32_t> only(const std::vector<uint32_t>& ids, uint32_t id) {
        std::vector<uint32_t> out;
        std::copy_if(ids.begin(), ids.end(), std::back_inserter(out), [id](uint32_t x) { return x == id; });
        return out;
    }
};

// Every list kind shows the account's list of that kind, in its order and
// live: a position opened later is a row at once.
TEST_F(PositionGridTest, RowsAreTheSelectedAccountsListOfTheGridsKind) {
    openDay();
    for (int kind : {0, 1, 2}) {
        PositionGrid grid(kind, nullptr, nullptr);
        grid.loadHeaderT(kPosColumns);
        ASSERT_EQ(grid.getRowCount(), static_cast<int32_t>(account->getPosInfoCount(kind))) << kind;
        for (int32_t r = 0; r < grid.getRowCount(); ++r) {
            const LocalPosInfoPtr pos = account->getPosInfoByIndex(kind, static_cast<size_t>(r));
            EXPECT_EQ(grid.getRowData(r), pos) << kind << " row " << r;
            // The code comes from the instrument, the volume from the position.
            const std::string code = pos->getTradeCode();
            EXPECT_EQ(cell(grid, r, kPosColCode), std::wstring(code.begin(), code.end())) << kind;
            EXPECT_EQ(cell(grid, r, kPosColVolume), std::to_wstring(pos->getVolume())) << kind;
        }
    }
    PositionGrid futures(1, nullptr, nullptr);
    EXPECT_EQ(futures.getRowCount(), 2);
    open({.id = "4", .code = "m2501", .volume = 4, .price = 3100, .exchange = "DCE"});
    EXPECT_EQ(futures.getRowCount(), 3);

    // A group or nothing selected: no rows, and a row asked for anyway is none.
    selector.setGroupSelAccGroup(SelAccGroup());
    EXPECT_EQ(futures.getRowCount(), 0);
    EXPECT_FALSE(futures.getRowData(0));
}

// A click makes the position the group's item, which selects its row (and
// only it); a double click tells the group, except on the stop cells.
TEST_F(PositionGridTest, AClickHandsThePositionToTheGroupAndADoubleClickTellsIt) {
    openDay();
    PositionGrid grid(1, nullptr, nullptr);
    grid.loadHeaderT(kPosColumns);
    ASSERT_EQ(grid.getRowCount(), 2);
    EXPECT_EQ(grid.getSelectedRow(), -1);
    for (int32_t row : {1, 0}) {
        VXListRowContext ctx;
        ctx.row = row;
        EXPECT_TRUE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
        const LocalPosInfoPtr pos = grid.getRowData(row);
        EXPECT_EQ(selector.getGroupSelItemKey().code, pos->code) << row;
        EXPECT_EQ(selector.getGroupSelItemKey().direction, pos->direction) << row;
        EXPECT_EQ(grid.getSelectedRow(), row);
        VXListRowContext other;
        other.row = 1 - row;
        EXPECT_FALSE(grid.isRowSelected(other)) << row;
    }
    VXListRowContext below;
    below.row = 2;
    EXPECT_FALSE(grid.onListViewRowSelectChanging(below, WndMsg::LButtonDown)) << "below the rows";

    run();
    selector.got.clear();
    grid.onGridViewItemDblClicked(1, kPosColStopProfit, RECT{}, POINT{});
    run();
    EXPECT_TRUE(only(selector.ids(), kMsgPositionDbClick).empty()) << "the stop cell opens its editor instead";
    grid.onGridViewItemDblClicked(1, kPosColVolume, RECT{}, POINT{});
    run();
    EXPECT_EQ(only(selector.ids(), kMsgPositionDbClick).size(), 1u);
    EXPECT_EQ(selector.getGroupSelItemKey().code, grid.getRowData(1)->code);
}

// Sorted by volume, descending then ascending; by a column the position does
// not know (the code) the instrument decides.
TEST_F(PositionGridTest, SortingAsksThePositionThenItsInstrument) {
    openDay();
    open({.id = "4", .code = "m2501", .volume = 4, .price = 3100, .exchange = "DCE"});
    PositionGrid grid(1, nullptr, nullptr);
    grid.loadHeaderT(kPosColumns);
    grid.setSort(kPosColVolume, kSortDesc);
    EXPECT_EQ(column(grid, kPosColVolume), (std::vector<std::wstring>{L"4", L"3", L"2"}));
    grid.setSort(kPosColVolume, kSortAsc);
    EXPECT_EQ(column(grid, kPosColVolume), (std::vector<std::wstring>{L"2", L"3", L"4"}));
    grid.setSort(kPosColCode, kSortAsc);
    EXPECT_EQ(column(grid, kPosColCode), (std::vector<std::wstring>{L"m2409", L"m2501", L"rb2410"}));

    // The list shrank after the last sort (here: the account went from the
    // selection) and a paint still walks the sorted rows: they are empty and
    // write no record, as when the trading thread drops a position.
    selector.setGroupSelAccGroup(SelAccGroup());
    vxtest::AssertCounter asserts;
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(cell(grid, r, kPosColVolume), L"") << r;
    EXPECT_EQ(asserts.delta(), 0u);
}

}  // namespace
