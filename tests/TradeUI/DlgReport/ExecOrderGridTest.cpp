// The exercise-order panel headless over an account whose exercise and
// self-close records are booked by hand: rows in the account's order, a
// selection kept by key that follows its record and outlives it, the arrow
// keys that move nothing, and what "撤单", "全撤" and a double click do
// before the account's gateway (not logged in here, so each request that
// reaches it comes back as "账号未登录").

#include <fstream>
#include <string>

#include "Halvane/MsgCenter/MsgIds.h"
#include "ReportGridFixture.h"
#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "TradeUI/DlgReport/DlgReportExecOrder.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "Halvane/Configure/Configs.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace {

using reportgrid::execReport;
using reportgrid::ReportGridTest;

class ExecOrderGridTest : public ReportGridTest {
protected:
    void TearDown() override {
        settings("{}");
        ReportGridTest::TearDown();
    }
    void settings(const std::string& trade) {
        const std::string path = (dir.path() / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }
    void book(const char* local, char result = 'n') { suit().execOrders().onExecOrder(execReport(local, result)); }
    static std::string localAt(GridExecOrder& grid, int32_t row) {
        const ExecOrderInfoPtr r = grid.getRecord(row);
        return r ? std::string(r->getKey().localID) : "";
    }
    static void press(GridExecOrder& grid, int32_t row, uint32_t code = WndMsg::LButtonDown) {
        VXListRowContext ctx;
        ctx.row = ctx.dataRow = row;
        grid.onListViewRowSelectChanging(ctx, code);
    }
    // The texts of the boxes one call showed, answered "确定".
    template <class F>
    std::vector<std::wstring> boxesOf(F&& call, std::vector<std::wstring> answers = {L"确定"}) {
        boxes.seen.clear();
        boxes.answer(answers);
        call();
        std::vector<std::wstring> texts;
        for (const vxtest::SeenBox& b : boxes.seen) texts.push_back(b.text);
        return texts;
    }

    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

using Texts = std::vector<std::wstring>;

// Rows follow the account's list (newest local id first); the selection is
// a key: a new record above it moves it down a row, Up/Down never move it,
// and it stays set after its record left the list.
TEST_F(ExecOrderGridTest, SelectionIsAKeyThatFollowsItsRecord) {
    book("  1");
    book("  3");
    DlgReportExecOrder panel;
    GridExecOrder& grid = panel.grid();
    ASSERT_EQ(grid.getRowCount(), 2);
    EXPECT_EQ(localAt(grid, 0), "  3");
    EXPECT_EQ(localAt(grid, 2), "") << "a row beyond the list is empty";
    EXPECT_EQ(grid.getSelectedRow(), -1);

    press(grid, 1);
    EXPECT_EQ(grid.getSelectedRow(), 1);
    book("  5");
    grid.onReportMsg(kMsgExecOrdersChanged, nullptr);
    EXPECT_EQ(grid.getSelectedRow(), 2) << "the record moved down, the selection with it";
    press(grid, 0, WndMsg::KeyDown);
    grid.onKeyboard(WndMsg::KeyDown, VK_UP, nullptr);
    EXPECT_EQ(grid.getSelectedRow(), 2) << "the arrow keys move nothing";

    suit().execOrders().clear();
    EXPECT_EQ(grid.getRowCount(), 0);
    ASSERT_TRUE(grid.selected());
    EXPECT_EQ(std::string(grid.selected()->getKey().localID), "  1");
    // The remembered key still goes to the account, which answers for its gateway.
    EXPECT_EQ(boxesOf([&] { panel.onButtonClicked(&panel.cancelButton()); }), Texts{L"账号未登录"});
}

// Nothing selected: "撤单" and a double click on the empty area refuse or do
// nothing; a double click on a row selects and cancels it at once, without a
// question.
TEST_F(ExecOrderGridTest, CancelNeedsASelectionAndDoubleClickCancelsAtOnce) {
    book("  1");
    DlgReportExecOrder panel;
    GridExecOrder& grid = panel.grid();
    EXPECT_EQ(boxesOf([&] { panel.onButtonClicked(&panel.cancelButton()); }), Texts{L"请选择要撤单的委托合约！"});
    VXListRowContext below;
    below.row = below.dataRow = -1;
    EXPECT_EQ(boxesOf([&] { grid.onListViewRowLDBDown(below, POINT{}, nullptr); }, {}), Texts{});

    VXListRowContext row;
    row.row = row.dataRow = 0;
    EXPECT_EQ(boxesOf([&] {
                  grid.onListViewRowSelectChanging(row, WndMsg::LButtonDblClk);
                  grid.onListViewRowLDBDown(row, POINT{}, nullptr);
              }),
              Texts{L"账号未登录"});
    EXPECT_EQ(grid.getSelectedRow(), 0);
}

// "全撤" with "t8" off cancels at once and shows the first refusal; with
// "t8" on it asks first, and "取消" sends nothing (no refusal follows).
TEST_F(ExecOrderGridTest, CancelAllAsksOnlyWithTheSettingAndShowsTheFirstRefusal) {
    book("  1");
    book("  2", '0');  // final: not cancellable
    DlgReportExecOrder panel;
    settings(R"({"t8":false})");
    EXPECT_EQ(boxesOf([&] { panel.onButtonClicked(&panel.cancelAllButton()); }), Texts{L"账号未登录"});

    settings(R"({"t8":true})");
    const Texts asked = boxesOf([&] { panel.onButtonClicked(&panel.cancelAllButton()); }, {L"取消"});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"请确认是否撤销全部委托？"), std::wstring::npos);
}

// With a group selected the grid is empty and both buttons say so.
TEST_F(ExecOrderGridTest, AGroupGivesNoRowsAndBothButtonsRefuse) {
    book("  1");
    group = std::make_shared<AccGroup>(L"一组");
    account->setGroup(group);
    group->_addAcc0(account);
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    DlgReportExecOrder panel;
    EXPECT_EQ(panel.grid().getRowCount(), 0);
    EXPECT_EQ(boxesOf([&] { panel.onButtonClicked(&panel.cancelButton()); }), Texts{L"请选择账号"});
    EXPECT_EQ(boxesOf([&] { panel.onButtonClicked(&panel.cancelAllButton()); }), Texts{L"请选择账号"});
}

// Both option panels come from the factory by their ids, titled by its
// table, and give back the layout they were built from: 2020 its grid under
// "dro1", 2019 its three grids.
TEST_F(ExecOrderGridTest, TheFactoryBuildsTheOptionPanelsFromTheirLayouts) {
    registerReportPanels();
    struct Case {
        int32_t id;
        const wchar_t* title;
        std::string layout;
    };
    // Built from a layout of no columns; the columns the user left then
    // come back in the saved one.
    const Case cases[] = {
        {2020, L"行权委托", R"({"dro1":{"i":20201,"q":"65,90|63,110|"},"i":2020})"},
        {2019, L"期权持仓",
         R"({"rpo0":{"i":20191,"q":"63,110|122,90|"},"rpo1":{"i":20192,"q":"135,60|"},)"
         R"("rpo2":{"i":20193,"q":"8103,150|"},"i":2019})"},
    };
    for (const Case& c : cases) {
        const std::string bare = "{\"i\":" + std::to_string(c.id) + "}";
        JDoc doc(bare.data(), bare.size());
        ASSERT_TRUE(doc.isValid()) << c.id;
        std::wstring title;
        VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
        ASSERT_NE(panel, nullptr) << c.id;
        EXPECT_EQ(panel->getTypeID(), c.id);
        EXPECT_EQ(title, c.title);
        if (auto* orders = dynamic_cast<DlgReportExecOrder*>(panel)) {
            orders->grid().loadHeaderT("委托号,65,90,2|合约,63,110,1|");
        } else if (auto* positions = dynamic_cast<DlgReportPositionOption*>(panel)) {
            positions->summaryGrid().loadHeaderT("合约,63,110,1|标的,122,90,1|");
            positions->detailGrid().loadHeaderT("持仓,135,60,2|");
            positions->groupGrid().loadHeaderT("账户/组,8103,150,1|");
        }
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        EXPECT_EQ(JsonText(out).text(), c.layout);
        panel->releaseLife();
    }
}

}  // namespace
