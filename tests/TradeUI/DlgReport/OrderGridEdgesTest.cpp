// The order grid's edges: a header key the configuration does not know (no
// columns, the menu still works, restoring keeps it empty), the field list's
// size at 18 and 19 fields, keys that vanish between the count and the read,
// and a new trading day that reloads the rows.

#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"

namespace {

using reportgrid::ReportGridTest;

class OrderGridEdgesTest : public ReportGridTest {};

// The test configuration holds no "ReportOrder" list.
TEST_F(OrderGridEdgesTest, AnUnknownHeaderKeyGivesNoColumnsAndTheMenuStillWorks) {
    AccOrderGrid grid;
    EXPECT_EQ(grid.getColCount(), 0);
    auto& menu = grid.headerMenu();
    EXPECT_EQ(menu.getRowCount(), 3);
    wchar_t buf[8];
    EXPECT_STREQ(menu.getItemText(1, buf, 8), L"还原表头");
    vxtest::AssertCounter asserts;
    EXPECT_EQ(menu.getItemText(3, buf, 8), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    grid.runItem(MenuHeaderBaseT<AccOrderGridStack>::kRestore);
    grid.runItem(MenuHeaderBaseT<AccOrderGridStack>::kFit);
    EXPECT_EQ(grid.getColCount(), 0);
    EXPECT_EQ(grid.getItemCount(), 0u);
}

// Up to 18 fields every row shows; from 19 the list shows 18 and a scroll bar
// widens it.
TEST_F(OrderGridEdgesTest, FieldListShowsEighteenRowsThenScrolls) {
    AccOrderGrid grid;
    auto fieldsText = [](int n) {
        std::string list;
        for (int i = 1; i <= n; ++i) list += "列" + std::to_string(i % 10) + "," + std::to_string(i) + ",50,1|";
        return list;
    };
    auto& fields = grid.menuFieldsList();
    const int32_t rowH = fields.getRowHeight(0);
    SIZE at18{}, at19{};
    for (int n : {18, 19}) {
        grid.loadHeaderT(fieldsText(n).c_str());
        fields.resetRows();
        (n == 18 ? at18 : at19) = fields.getSize(0, 0);
    }
    EXPECT_EQ(at18.cy, 18 * rowH + 2);
    EXPECT_EQ(at19.cy, 18 * rowH + 2);
    EXPECT_GT(at19.cx, at18.cx) << "room for the scroll bar";
}

// The pop-up is as wide as its widest title needs beside the check box: the
// title's place in a row holds it whole.
TEST_F(OrderGridEdgesTest, TheWidestTitleFitsTheFieldList) {
    AccOrderGrid grid;
    grid.loadHeaderT("选,8071,30,0|委托号,65,70,2|一列名字相当长的状态信息,8103,90,1|");
    auto& fields = grid.menuFieldsList();
    fields.resetRows();
    ASSERT_TRUE(fields.listStyle());
    VXFontRes* font = fields.listStyle()->font.getFont(96);
    ASSERT_TRUE(font);
    const SIZE size = fields.getSize(0, 0);
    const RECT row{0, 0, size.cx, fields.getRowHeight(0)};
    const RECT title = fields.titleRect(row);
    EXPECT_GE(title.right - title.left, font->getTextSize(L"一列名字相当长的状态信息").cx);
    EXPECT_GT(title.left, fields.checkBoxRect(row).right) << "after the box";
}

// The orders leave the cancellable list after the count: each counted row
// reads either no key (an empty row) or a key that still resolves, never a
// place beyond the list (the sanitizer watches), and a press on a row
// without a key selects nothing.
TEST_F(OrderGridEdgesTest, KeysVanishingBetweenCountAndRead) {
    for (int seq = 1; seq <= 3; ++seq) book({.seq = seq, .status = '3'});
    RevocableOrderGrid grid;
    grid.loadHeaderT("委托号,65,70,2|价格,129,80,2|");
    grid.reloadOrders();
    ASSERT_EQ(grid.getRowCount(), 3);
    const int32_t counted = grid.getRowCount();
    for (int seq = 1; seq <= 3; ++seq) book({.seq = seq, .status = '5'});
    int32_t empty = 0;
    for (int32_t r = 0; r < counted; ++r) {
        const OrderRowKey key = grid.getRowKey(r);
        VXCellValue v;
        const wchar_t* text = grid.getCellText(r, 65, v);
        if (grid.isNoKey(key)) {
            EXPECT_EQ(text, nullptr) << r;
            ++empty;
        } else {
            EXPECT_NE(text, nullptr) << r;
        }
    }
    if (empty > 0) {
        EXPECT_FALSE(grid.selectAt(counted - 1, WndMsg::LButtonDown, false, false));
        EXPECT_TRUE(grid.selectedKeys().empty());
    }
    // The reload the reports bring shows the list as it is now.
    grid.onUserWndMsg(kMsgOrdersChanged, nullptr);
    EXPECT_EQ(grid.getRowCount(), 0);
}

// A new trading day (1058) and a new selection (1047) reload the rows.
TEST_F(OrderGridEdgesTest, ANewTradingDayAndANewSelectionReload) {
    AccOrderGrid grid;
    grid.reloadOrders();
    EXPECT_EQ(grid.getRowCount(), 0);
    book({.seq = 1, .status = '3'});
    grid.onUserWndMsg(kMsgNewTradingDay, nullptr);
    EXPECT_EQ(grid.getRowCount(), 1);
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    selector.setGroupSelAccGroup(SelAccGroup());
    grid.onUserWndMsg(kMsgSelAccChanged, nullptr);
    EXPECT_EQ(grid.getRowCount(), 0);
    EXPECT_TRUE(grid.selectedKeys().empty());
}

// "自适应列宽" from the header menu: a column as wide as its widest cell
// when a cell is wider than the caption, else as its caption; 24 units spare.
TEST_F(OrderGridEdgesTest, FittingMeasuresTheCellsAsWellAsTheCaptions) {
    std::unique_ptr<MainThemes> theme;
    MainThemes::load(theme, "/nonexistent/Themes.json");
    book({.seq = 1, .code = "m2409-C-3000", .exchange = "DCE"});
    {
        AccOrderGrid grid;
        grid.loadHeaderT("合约,63,10,1|委托号,65,10,2|");
        grid.reloadOrders();
        ASSERT_EQ(grid.getRowCount(), 1);
        ASSERT_TRUE(grid.listStyle());
        VXFontRes* font = const_cast<VXFontRes*>(grid.listStyle()->font.getFont(96));
        ASSERT_TRUE(font);
        grid.runItem(MenuHeaderBaseT<AccOrderGridStack>::kFit);
        EXPECT_EQ(grid.getColWidth(0), font->getTextSize(L"m2409-C-3000").cx + 24) << "the cell is wider";
        EXPECT_EQ(grid.getColWidth(1), font->getTextSize(L"委托号").cx + 24) << "the caption is wider than 1";
    }
    MainThemes::release(theme);
}

}  // namespace
