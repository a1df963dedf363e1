// The option position panel headless over one account's option positions
// opened by hand: the grid shown for the selection, the underlying column and
// the sort that keeps each underlying's options together, the menu's greying
// and its commands with their refusals, the stored layout, and the panel's
// deafness to the group's instrument.

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValueMut.h"
#include "support/TestSupport.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace {

using books::Trade;
using reportgrid::ReportGridTest;

constexpr const char* kOptionColumns = "合约,63,90,1|标的,122,90,1|买卖,270,40,0|持仓,135,60,2|";

class OptionPositionPanelTest : public ReportGridTest {
protected:
    void SetUp() override {
        ReportGridTest::SetUp();
        suit().setGenerated(true);
        installPositionLookup();
        auto on = [](ExchangeType type, CodeKey underlying) {
            return [type, underlying](CodeInfo& info) {
                info.exchangeType = type;
                info.underlyingKey = underlying;
            };
        };
        m09c = addInstrument("m2409-C-3100", "DCE", 10, CT_OPTION, 1, on(ET_DCE, m09));
        m09p = addInstrument("m2409-P-2900", "DCE", 10, CT_OPTION, 1, on(ET_DCE, m09));
        m01c = addInstrument("m2501-C-3000", "DCE", 10, CT_OPTION, 1, on(ET_DCE, m01));
        io = addInstrument("IO2409-C-4000", "CFFEX", 100, CT_OPTION, 1, on(ET_CFFEX, CodeKey()));
    }
    // m2501-C-3000 long 1, m2409-C-3100 long 5, m2409-P-2900 short 3, and a
    // future that the option lists leave out.
    void openDay() {
        openTrade({.id = "1", .code = "m2501-C-3000", .volume = 1, .price = 50, .exchange = "DCE"});
        openTrade({.id = "2", .code = "m2409-C-3100", .volume = 5, .price = 40, .exchange = "DCE"});
        openTrade({.id = "3", .code = "m2409-P-2900", .direction = '1', .volume = 3, .price = 30, .exchange = "DCE"});
        openTrade({.id = "4", .volume = 2});
    }
    void select(const CodeKey& code, char direction) {
        selector.clickGroupPosition(PosKey(code, static_cast<DirectionType>(direction), HedgeType::Speculation));
        run();
    }
    static std::wstring cell(DlgReportPositionOptionAcc& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }

    CodeKey m09c, m09p, m01c, io;
    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// A group shows only its option totals; an account its summary with
// "持仓汇总" checked. Both account grids list the options alone.
TEST_F(OptionPositionPanelTest, TheGridShownFollowsTheSelectionAndListsOptionsOnly) {
    openDay();
    DlgReportPositionOption panel;
    EXPECT_EQ(panel.shown(), DlgReportPositionPanel::Shown::Summary);
    EXPECT_EQ(panel.radios().selected(), &panel.summaryButton());
    EXPECT_TRUE(panel.groupGrid().isHidden());
    EXPECT_EQ(panel.summaryGrid().getRowCount(), 3);
    EXPECT_EQ(panel.detailGrid().getRowCount(), 3);

    group = std::make_shared<AccGroup>(L"一组");
    account->setGroup(group);
    group->_addAcc0(account);
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    EXPECT_EQ(panel.shown(), DlgReportPositionPanel::Shown::Group);
    EXPECT_FALSE(panel.groupGrid().isHidden());
    EXPECT_TRUE(panel.summaryGrid().isHidden());
    EXPECT_TRUE(panel.summaryButton().isHidden());
    EXPECT_TRUE(panel.detailButton().isHidden());
}

// Column 122 is the underlying's name, empty for an option without one.
// Sorting by the code keeps each underlying's options together (the two
// m2409 options compare equal); by the volume the positions' own values
// decide across underlyings.
TEST_F(OptionPositionPanelTest, UnderlyingColumnAndSortGroupByUnderlying) {
    openDay();
    openTrade({.id = "5", .code = "IO2409-C-4000", .volume = 2, .price = 60, .exchange = "CFFEX"});
    DlgReportPositionOptionAcc grid;
    grid.loadHeaderT(kOptionColumns);
    ASSERT_EQ(grid.getRowCount(), 4);
    auto rowOf = [&](const CodeKey& code) {
        for (int32_t r = 0; r < grid.getRowCount(); ++r)
            if (grid.getRowDataEx(r).pos->code == code) return r;
        return -1;
    };
    const int32_t c09 = rowOf(m09c), p09 = rowOf(m09p), c01 = rowOf(m01c), cio = rowOf(io);
    ASSERT_GE(std::min({c09, p09, c01, cio}), 0);
    const std::wstring m09Name = m09.getCodeInfo()->getCellText(64);
    EXPECT_EQ(cell(grid, c09, 122), m09Name);
    EXPECT_EQ(cell(grid, p09, 122), m09Name);
    EXPECT_EQ(cell(grid, cio, 122), L"") << "no underlying: an empty cell, no record";

    // The data index of a display row is the row itself before any sort.
    EXPECT_EQ(grid.cmpItem(63, c09, p09), 0) << "one underlying: equal";
    EXPECT_LT(grid.cmpItem(63, c09, c01), 0) << "m2409 before m2501";
    EXPECT_GT(grid.cmpItem(63, c01, p09), 0);
    EXPECT_EQ(grid.cmpItem(135, c09, p09), 1) << "volume 5 against 3: the positions decide";
    EXPECT_EQ(grid.cmpItem(135, c01, c09), -1) << "volume 1 against 5 across underlyings";
}

// "行权" is greyed for a sell position and for a CFFEX option, enabled for
// an instrument nobody knows; "对冲" is always enabled.
TEST_F(OptionPositionPanelTest, ExerciseGreyedForSellAndCffex) {
    struct Case {
        const char* name;
        CodeKey code;
        char direction;
        bool exerciseDisabled;
    };
    openDay();  // the group keeps a direction only for a position held
    const CodeKey unknown = infos().getTradeCodeKey(std::string_view("zz2409-C-1"));
    const Case cases[] = {
        {"buy DCE", m09c, '0', false},
        {"sell DCE", m09p, '1', true},
        {"buy CFFEX", io, '0', true},
        {"unknown", unknown, '0', false},
    };
    DlgReportPositionOptionAcc grid;
    for (const Case& c : cases) {
        select(c.code, c.direction);
        EXPECT_EQ(grid.menu().isItemDisabled(0), c.exerciseDisabled) << c.name;
        EXPECT_FALSE(grid.menu().isItemDisabled(1)) << c.name;
    }
}

// A command finds the group's position among the account's and opens the
// dialog for it; a group or a vanished position get their boxes and no
// dialog. Below the rows no menu opens; the detail grid has none.
TEST_F(OptionPositionPanelTest, MenuCommandsOpenTheDialogForTheSelectedPosition) {
    openDay();
    DlgReportPositionOption panel;
    DlgReportPositionOptionAcc& grid = panel.summaryGrid();
    std::vector<std::pair<int32_t, std::string>> opened;
    grid.openDialog = [&](int32_t command, const LocalPosInfoPtr& pos, VXUIBase*) {
        opened.push_back({command, pos->getTradeCode()});
    };
    select(m09c, '0');
    grid.onMenuCommand(0);
    grid.onMenuCommand(1);
    grid.onMenuCommand(2);
    const std::vector<std::pair<int32_t, std::string>> expected = {{0, "m2409-C-3100"}, {1, "m2409-C-3100"}};
    EXPECT_EQ(opened, expected);
    EXPECT_FALSE(grid.openMenu(false)) << "below the rows nothing pops up";
    static_assert(!std::is_base_of_v<VXListView::INotify, DlgReportPositionOptionDetail>, "the details have no menu");

    opened.clear();
    select(io, '0');  // no CFFEX option is held
    boxes.answer({L"确定"});
    grid.onMenuCommand(0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择持仓");

    group = std::make_shared<AccGroup>(L"一组");
    account->setGroup(group);
    group->_addAcc0(account);
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    boxes.seen.clear();
    boxes.answer({L"确定"});
    grid.onMenuCommand(1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择账号");
    EXPECT_TRUE(opened.empty());
}

// The stored layout holds the three grids and the panel's id; a panel built
// from it shows the same columns. The group's instrument (1045) leaves the
// tool bar's price type alone.
TEST_F(OptionPositionPanelTest, LayoutRoundTripAndNoInstrumentFollowing) {
    DlgReportPositionOption panel;
    panel.summaryGrid().loadHeaderT(kOptionColumns);
    ASSERT_TRUE(panel.summaryGrid().loadHeader("135,60|122,90|63,90|"));
    JDocMut doc;
    doc.create();
    panel.saveLayout(doc);
    JDoc parsed;
    parsed = doc;
    const JObj obj(parsed.root());
    EXPECT_EQ(obj.get("i").toInt(), 2019);
    for (const char* key : {"rpo0", "rpo1", "rpo2"}) EXPECT_TRUE(obj.get(key).isObj()) << key;

    DlgReportPositionOption again;
    again.summaryGrid().loadHeaderT(kOptionColumns);
    again.loadLayout(obj);
    ASSERT_EQ(again.summaryGrid().getColCount(), panel.summaryGrid().getColCount());
    for (int32_t c = 0; c < panel.summaryGrid().getColCount(); ++c)
        EXPECT_EQ(again.summaryGrid().getColFieldID(c), panel.summaryGrid().getColFieldID(c)) << c;
    EXPECT_EQ(again.summaryGrid().getColFieldID(1), 122);

    const uint8_t before = panel.tools().getPriceType();
    const CodeKey shfe = addInstrument("cu2410", "SHFE", 5, CT_FUTURE, 0,
                                       [](CodeInfo& info) { info.exchangeType = ET_SHFE; });
    select(shfe, '0');
    panel.onUserWndMsg(kMsgSelItemChanged, nullptr);
    EXPECT_EQ(panel.tools().getPriceType(), before);
}

}  // namespace
