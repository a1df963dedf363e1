// The market-watch panel headless: the tab it opens on, following another
// panel's instrument to the tab that holds it (and not to a watch list), the
// drop-down override of an exchange tab, its columns kept in the layout, the
// rows registered after a tab switch, the watch-list tabs as lists come and
// go (4099, 4100), the "..." drop-down of a narrow panel, a row click that
// another panel of the group follows, and the watch-list editor's button.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Frame/DlgBlockCustom.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "QuoteUI/DlgReportQuote.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/Json.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

using quotesheet::QuoteSheetTest;

// The main contracts and the Shanghai exchange's blocks.
template <class Base>
class QuotePanelTestT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        main1 = Base::instrument("mq2509", L"主力");
        shfe = Base::instrument("sq2505", L"上期");
        Base::block(L"1000", {main1});
        Base::block(L"SYSBLK_SHFE_ALL", {shfe, main1});
        Base::block(L"SYSBLK_SHFEQQ_ALL", {shfe});
    }
    CodeKey main1, shfe;
};
using DlgReportQuoteTest = QuotePanelTestT<QuoteSheetTest>;

// Panels in windows of their own, with the process's watch lists in the
// process's store; each test deletes the lists it made.
class ShownPanelTest : public QuotePanelTestT<quotesheet::ShownQuoteTest> {
protected:
    void SetUp() override {
        QuotePanelTestT::SetUp();
        ASSERT_NO_FATAL_FAILURE(useProcessStore());
    }
    void TearDown() override {
        for (const BlockPtr& list : lists) Blocks::getInstance().deleteBlock(list);
        run();
        QuotePanelTestT::TearDown();
    }
    DlgReportQuote& open(int width, int height) {
        auto* panel = new __NewLife<DlgReportQuote>();
        show(panel, RECT{0, 0, width, height});
        return *panel;
    }
    BlockPtr watchList(const std::wstring& name, const std::vector<CodeKey>& codes) {
        auto list = Blocks::getInstance().createCustomBlock(name);
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        list->addCodeList(codes);
        lists.push_back(list);
        return list;
    }
    void drop(const BlockPtr& list) {
        Blocks::getInstance().deleteBlock(list);
        lists.erase(std::find(lists.begin(), lists.end(), list));
    }
    // What the visible rows and the one above them show.
    static CodeKeySet visibleKeys(DlgSheetBlock& sheet) {
        int32_t first = sheet.getFirstVisibleRow();
        if (first > 0) --first;
        const int32_t rows = rectHeight(sheet.getRect()) / sheet.getRowHeight(0);
        CodeKeySet out;
        for (int32_t r = first; r < std::min(sheet.getRowCount(), first + rows + 1); ++r)
            out.insert(sheet.getCodeKeyByIndex(sheet.getRowItem(r)));
        return out;
    }

    std::vector<BlockPtr> lists;
};

TEST_F(DlgReportQuoteTest, EmptyDefaultWatchListOpensOnTheMainContracts) {
    DlgReportQuote panel;
    EXPECT_EQ(panel.tabs().currentTab(), 1);
    EXPECT_EQ(panel.sheet().getBlockId(), L"1000");
    EXPECT_EQ(panel.tabs().getItemText(1), L"国内期货主力");
}

// The shown block holds the instrument: the tab stays; else the first fixed
// tab whose block holds it becomes current and shows that block; a code no
// fixed tab holds changes nothing.
TEST_F(DlgReportQuoteTest, AnotherPanelsInstrumentBringsUpItsTab) {
    DlgReportQuote panel;
    panel.showCodeKey(main1);
    EXPECT_EQ(panel.tabs().currentTab(), 1);
    panel.showCodeKey(shfe);
    EXPECT_EQ(panel.tabs().currentTab(), 2);
    EXPECT_EQ(panel.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
    const CodeKey elsewhere = instrument("ew2505", L"别处");
    block(L"U_TEST_ONLY", {elsewhere});
    panel.showCodeKey(elsewhere);
    EXPECT_EQ(panel.tabs().currentTab(), 2);
    EXPECT_EQ(panel.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
}

TEST_F(DlgReportQuoteTest, ChoosingTheDefaultBlockAgainClearsTheOverride) {
    DlgReportQuote panel;
    panel.tabs().setTabBlock(2, L"SYSBLK_SHFEQQ_ALL");
    EXPECT_EQ(panel.tabs().chosenBlock(2), L"SYSBLK_SHFEQQ_ALL");
    EXPECT_EQ(panel.tabs().getTabBlock(2)->getId(), L"SYSBLK_SHFEQQ_ALL");
    panel.tabs().setTabBlock(2, L"SYSBLK_SHFE_ALL");
    EXPECT_EQ(panel.tabs().chosenBlock(2), L"");
    EXPECT_EQ(panel.tabs().getTabBlock(2)->getId(), L"SYSBLK_SHFE_ALL");
}

// The sheet's columns go out under "dlgReport" / "q" and come back into a new
// panel; a "dlgReport" or "q" of the wrong type leaves the defaults.
TEST_F(DlgReportQuoteTest, ColumnsRoundTripThroughTheLayout) {
    std::string saved;
    int32_t defaultCols = 0;
    {
        DlgReportQuote panel;
        defaultCols = panel.sheet().getColCount();
        panel.sheet().toggleColItemVisible(0);
        ASSERT_EQ(panel.sheet().getColCount(), defaultCols - 1);
        JDocMut doc;
        doc.create();
        panel.saveLayout(doc);
        saved = JsonText(doc).text();
    }
    const size_t sheetLayout = saved.find("\"dlgReport\":{");
    ASSERT_NE(sheetLayout, std::string::npos) << saved;
    EXPECT_NE(saved.find("\"q\":\"", sheetLayout), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"i\":2001"), std::string::npos) << saved;
    for (const std::string& text : {saved, std::string(R"({"i":2001,"dlgReport":"x"})"),
                                    std::string(R"({"i":2001,"dlgReport":{"q":7}})")}) {
        JDoc in(text.data(), text.size());
        ASSERT_TRUE(in.isValid());
        DlgReportQuote panel;
        panel.loadLayout(JObj(in.root()));
        EXPECT_EQ(panel.sheet().getColCount(), text == saved ? defaultCols - 1 : defaultCols) << text;
    }
}

// A tab switch in a sorted sheet registers what the rows show in the sorted
// order of the new block, not the first rows of its list.
TEST_F(ShownPanelTest, ATabSwitchRegistersTheRowsOfTheSortedNewBlock) {
    const std::vector<CodeKey> mains = instruments("ts", 30), exchange = instruments("tx", 40);
    block(L"1000", mains);
    block(L"SYSBLK_SHFE_ALL", exchange);
    DlgReportQuote& panel = open(900, 300);
    DlgSheetBlock& sheet = panel.sheet();
    ASSERT_EQ(sheet.getRowCount(), 30);
    sheet.onCaptionClicked(colOf(sheet, 138));  // descending: the list's last rows first
    EXPECT_EQ(sheet.getRegKeys(), visibleKeys(sheet));
    panel.tabs().setCurItem(2);
    ASSERT_EQ(sheet.getBlockId(), L"SYSBLK_SHFE_ALL");
    ASSERT_EQ(sheet.getRowCount(), 40);
    EXPECT_EQ(sheet.getCodeKeyByIndex(sheet.getRowItem(0)), exchange.back());
    EXPECT_EQ(sheet.getRegKeys(), visibleKeys(sheet));
    EXPECT_TRUE(sheet.getRegKeys().count(exchange.back()));
    EXPECT_FALSE(sheet.getRegKeys().count(exchange.front()));
    // And back, scrolled first.
    sheet.moveFirstVidibleRowTo(20 * sheet.getRowHeight(0));
    panel.tabs().setCurItem(1);
    EXPECT_EQ(sheet.getFirstVisibleRow(), 0);
    EXPECT_EQ(sheet.getRegKeys(), visibleKeys(sheet));
    EXPECT_TRUE(sheet.getRegKeys().count(mains.back()));
}

// 4099: a new watch list is a new last tab; deleting the shown list moves the
// sheet to what its tab names now (the next list, or the last tab when it was
// the last); deleting a list before the shown one keeps the shown list, its
// tab highlighted.
TEST_F(ShownPanelTest, WatchListTabsFollowTheListsAsTheyComeAndGo) {
    DlgReportQuote& panel = open(1400, 300);
    auto& tabs = panel.tabs();
    const int fixed = tabs.tabCount();
    const BlockPtr a = watchList(L"自选甲", {shfe});
    run();
    ASSERT_EQ(tabs.tabCount(), fixed + 1);
    EXPECT_EQ(tabs.getItemText(fixed), L"自选甲");
    const BlockPtr b = watchList(L"自选乙", {main1});
    const BlockPtr c = watchList(L"自选丙", {main1, shfe});
    const BlockPtr d = watchList(L"自选丁", {shfe});
    run();
    ASSERT_EQ(tabs.tabCount(), fixed + 4);
    EXPECT_EQ(tabs.getItemText(fixed + 3), L"自选丁");

    // The shown list b is deleted: its tab now names c, which the sheet shows.
    tabs.setCurItem(fixed + 1);
    ASSERT_EQ(panel.sheet().getBlockId(), b->getId());
    drop(b);
    run();
    EXPECT_EQ(tabs.currentTab(), fixed + 1);
    EXPECT_EQ(panel.sheet().getBlockId(), c->getId());
    EXPECT_EQ(panel.sheet().getRowCount(), 2);

    // a, before the shown c, is deleted: c's tab moves left and stays current.
    drop(a);
    run();
    EXPECT_EQ(panel.sheet().getBlockId(), c->getId());
    EXPECT_EQ(tabs.currentTab(), fixed);
    EXPECT_EQ(tabs.getItemText(tabs.currentTab()), L"自选丙");

    // The shown list on the last tab is deleted: the index moves to the last tab.
    drop(d);
    drop(c);
    run();
    EXPECT_EQ(tabs.tabCount(), fixed);
    EXPECT_EQ(tabs.currentTab(), fixed - 1);
    const BlockPtr last = tabs.getTabBlock(fixed - 1);
    EXPECT_EQ(panel.sheet().getBlockId(), last ? last->getId() : std::wstring());
}

// 4100 (a spread list added): the strip is rebuilt, but the market-watch
// panel shows no spread list; the shown block and tab stay.
TEST_F(ShownPanelTest, ASpreadListChangesNoTabOfTheMarketWatch) {
    DlgReportQuote& panel = open(1400, 300);
    const int tabs = panel.tabs().tabCount(), current = panel.tabs().currentTab();
    const std::wstring shown = panel.sheet().getBlockId();
    auto spreads = Blocks::getInstance().createArbCustomBlock(L"跨期组");
    ASSERT_NE(spreads, nullptr);
    lists.push_back(spreads);
    run();
    EXPECT_EQ(panel.tabs().tabCount(), tabs);
    EXPECT_EQ(panel.tabs().currentTab(), current);
    EXPECT_EQ(panel.sheet().getBlockId(), shown);
}

// A panel too narrow for its tabs shows "..." after the last that fits; the
// press opens the hidden tabs, and choosing one shows its block.
TEST_F(ShownPanelTest, NarrowPanelKeepsItsHiddenTabsInTheDropDown) {
    DlgReportQuote& panel = open(560, 300);
    auto& tabs = panel.tabs();
    ASSERT_TRUE(tabs.hasHidden());
    const int shown = tabs.shownCount();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 8);
    EXPECT_EQ(tabs.dropDown().getRowCount(), tabs.tabCount() - shown);
    const RECT more = tabs.moreRect();
    EXPECT_GE(more.left, tabs.getRect().left);
    EXPECT_LE(more.right, tabs.getRect().right);
    click(*wnds.back(), centre(more));
    ASSERT_NE(tabs.dropDown().wnd().getHWND(), nullptr);
    EXPECT_TRUE(UIPlatform::get().isWindowVisible(tabs.dropDown().wnd().getHWND()));
    // The last fixed tab is hidden: "广州期货交易所".
    const int row = 7 - shown;
    EXPECT_EQ(tabs.getItemText(shown + row), L"广州期货交易所");
    block(L"SYSBLK_GFEX_ALL", {shfe});
    tabs.onListViewRowClicked(&tabs.dropDown(), row, POINT{});
    EXPECT_EQ(tabs.currentTab(), 7);
    EXPECT_EQ(panel.sheet().getBlockId(), L"SYSBLK_GFEX_ALL");
    // Wider, every tab fits and the button goes.
    panel.setRect(RECT{0, 0, 1600, 300});
    EXPECT_FALSE(tabs.hasHidden());
}

// A click on a row publishes the instrument (1045); another panel of the
// group that shows a block without it switches to the fixed tab that holds it
// and scrolls it to the middle. An instrument only a watch list holds moves it
// nowhere.
TEST_F(ShownPanelTest, ARowClickBringsAnotherPanelToTheInstrumentScrolledToTheMiddle) {
    std::vector<CodeKey> exchange = instruments("rk", 60);
    block(L"SYSBLK_SHFE_ALL", exchange);
    DlgReportQuote& clicked = open(900, 600);
    clicked.tabs().setCurItem(2);
    DlgReportQuote& other = open(900, 400);
    ASSERT_EQ(other.sheet().getBlockId(), L"1000");
    DlgSheetBlock& sheet = clicked.sheet();
    sheet.scrollToCodeKey(exchange[45]);
    ASSERT_TRUE(sheet.isRowVisible(45));
    RECT row{};
    sheet.getRowRect(45, row);
    click(*wnds.front(), centre(row));
    EXPECT_EQ(sheet.getSelectedIndex(), 45);
    run();
    EXPECT_EQ(other.tabs().currentTab(), 2);
    EXPECT_EQ(other.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
    EXPECT_EQ(other.sheet().getSelectedIndex(), 45);
    EXPECT_TRUE(other.sheet().isRowVisible(45));
    const int32_t rows = rectHeight(other.sheet().getRowsRect()) / other.sheet().getRowHeight(0);
    EXPECT_NEAR(other.sheet().getFirstVisibleRow() + rows / 2, 45, 1);
    // The clicked panel stayed where it was.
    EXPECT_EQ(clicked.tabs().currentTab(), 2);

    // An instrument that only a user watch list holds moves the other panel nowhere.
    const CodeKey only = instrument("wl2509", L"仅自选");
    const BlockPtr list = watchList(L"仅此自选", {only});
    run();
    clicked.tabs().setCurItem(clicked.tabs().tabCount() - 1);
    ASSERT_EQ(sheet.getBlockId(), list->getId());
    sheet.getRowRect(0, row);
    click(*wnds.front(), centre(row));
    run();
    EXPECT_EQ(sheet.getSelectedIndex(), 0);
    EXPECT_EQ(other.tabs().currentTab(), 2);
    EXPECT_EQ(other.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
    EXPECT_EQ(other.sheet().getSelectedIndex(), -1);
}

// "添加自定义板块" opens "自定义板块管理" modal over the panel's window.
TEST_F(ShownPanelTest, TheAddButtonOpensTheWatchListEditor) {
    setBlockCustomOpener(&showBlockCustom);
    DlgReportQuote& panel = open(900, 300);
    const RECT strip = panel.getTabRect(), button = panel.addButton().getRect();
    EXPECT_EQ(button.left, strip.right + 8);
    EXPECT_EQ(button.right, panel.getRect().right - 8);
    EXPECT_EQ(rectHeight(button), 20);
    std::wstring title;
    app->uiThread().post([&] {
        VXWnd* top = vxtest::topWnd(hp());
        title = top ? top->getTitle() : L"";
    });
    vxtest::answerNextBox(hp(), L"关闭");
    click(*wnds.back(), centre(button));
    EXPECT_EQ(title, DlgBlockCustom::kTitle);
    EXPECT_EQ(vxtest::topWnd(hp()), wnds.back().get());
    // Without the application's editor the button opens nothing and says so.
    setBlockCustomOpener(nullptr);
    vxtest::AssertCounter asserts;
    panel.onButtonClicked(&panel.addButton());
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(vxtest::topWnd(hp()), wnds.back().get());
}

}  // namespace
