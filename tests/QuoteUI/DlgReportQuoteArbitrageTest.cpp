// The spread quote panel headless: the centred add button over an empty list
// (its place after resizes and at 144 DPI, gone while the list has spreads),
// following another panel's spread to the first list holding it, the row
// menu switched off, rows reordered by dragging, a shown list deleted, and
// both buttons opening the spread-list editor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Frame/DlgBlockArbCustom.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "QuoteSheetFixture.h"
#include "QuoteUI/DlgReportQuoteArbitrage.h"
#include "QuoteUI/DlgSheetBlockMenu.h"
#include "VXCtrl/WndMsg.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

// The process's spread lists in the test account's store; the default one is
// emptied and the lists a case makes are deleted.
class SpreadPanelTest : public quotesheet::CustomListsTest {
protected:
    void TearDown() override {
        for (const BlockPtr& list : lists) Blocks::getInstance().deleteBlock(list);
        CustomListsTest::TearDown();
    }
    DlgReportQuoteArbitrage& open(int width, int height) {
        auto* panel = new __NewLife<DlgReportQuoteArbitrage>();
        show(panel, RECT{0, 0, width, height});
        return *panel;
    }
    std::shared_ptr<ArbCustomBlock> spreadList(const std::wstring& name, const std::vector<CodeKey>& codes) {
        auto list = Blocks::getInstance().createArbCustomBlock(name);
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        list->addCodeList(codes);
        lists.push_back(list);
        return list;
    }
    // The centred button's rect must be 200 × 40 scaled, in the sheet's middle.
    static void expectCentred(DlgReportQuoteArbitrage& panel, float scale, const char* when) {
        const RECT b = panel.centreButton().getRect(), s = panel.sheet().getRect();
        EXPECT_FALSE(panel.centreButton().isHidden()) << when;
        EXPECT_EQ(rectWidth(b), static_cast<int32_t>(std::lround(200 * scale))) << when;
        EXPECT_EQ(rectHeight(b), static_cast<int32_t>(std::lround(40 * scale))) << when;
        EXPECT_NEAR((b.left + b.right) / 2.0, (s.left + s.right) / 2.0, 1) << when;
        EXPECT_NEAR((b.top + b.bottom) / 2.0, (s.top + s.bottom) / 2.0, 1) << when;
    }

    std::vector<BlockPtr> lists;
};

TEST_F(SpreadPanelTest, EmptyListShowsTheCentredButtonUntilItHoldsASpread) {
    DlgReportQuoteArbitrage& panel = open(800, 400);
    EXPECT_EQ(panel.getTypeID(), 2010);
    EXPECT_EQ(panel.sheet().getBlockId(), L"U_1");
    EXPECT_EQ(panel.tabs().currentTab(), 0);
    ASSERT_GE(panel.tabs().tabCount(), 1);
    expectCentred(panel, 1.0f, "opened");
    for (const RECT& r : {RECT{0, 0, 1000, 700}, RECT{0, 0, 300, 150}}) {
        panel.setRect(r);
        expectCentred(panel, 1.0f, "resized");
    }
    wnds.back()->setDpi(144);
    panel.setRect(RECT{0, 0, 1200, 900});
    expectCentred(panel, 1.5f, "144 DPI");
    wnds.back()->setDpi(96);
    panel.setRect(RECT{0, 0, 800, 400});

    const CodeKey s = spread(9201, L"价差9201");
    mine->addCode(s);
    run();
    EXPECT_EQ(panel.sheet().getRowCount(), 1);
    EXPECT_TRUE(panel.centreButton().isHidden());
    // A spread whose legs resolve nowhere shows its code and no values.
    const std::wstring code = [&] {
        VXCellValue v;
        const wchar_t* t = panel.sheet().getCellText(0, 63, v);
        return std::wstring(t ? t : L"");
    }();
    EXPECT_FALSE(code.empty());
    VXCellValue v;
    const wchar_t* last = panel.sheet().getCellText(0, 138, v);
    EXPECT_TRUE(!last || !*last || std::wstring(last) == L"--") << std::wstring(last ? last : L"");
    panel.setRect(RECT{0, 0, 900, 500});
    EXPECT_TRUE(panel.centreButton().isHidden());

    mine->delCode(s);
    CompanyMsgCenter::getInstance().post(kMsgBlockCodesChanged);
    run();
    EXPECT_EQ(panel.sheet().getRowCount(), 0);
    expectCentred(panel, 1.0f, "last spread deleted");
}

// A spread chosen elsewhere brings up the first list that holds it; the row
// menu never opens; a drag reorders the list.
TEST_F(SpreadPanelTest, FollowsTheGroupNoMenuAndDragsReorder) {
    const CodeKey a = spread(9301, L"甲"), b = spread(9302, L"乙"), c = spread(9303, L"丙");
    const CodeKey only = spread(9304, L"丁");
    mine->addCodeList({a, b, c});
    const auto second = spreadList(L"跨品种", {only, a});
    run();
    DlgReportQuoteArbitrage& panel = open(900, 400);
    ASSERT_EQ(panel.tabs().tabCount(), 2);

    panel.showCodeKey(only);
    EXPECT_EQ(panel.tabs().currentTab(), 1);
    EXPECT_EQ(panel.sheet().getBlockId(), second->getId());
    panel.showCodeKey(b);
    EXPECT_EQ(panel.tabs().currentTab(), 0) << "the first list holding it";
    EXPECT_EQ(panel.sheet().getBlockId(), L"U_1");

    EXPECT_FALSE(panel.sheet().isMenuEnabled());
    RECT row{};
    panel.sheet().getRowRect(0, row);
    const POINT pt = centre(row);
    hp().injectButton(wnds.back()->getHWND(), NativeButtonKind::Press, 3, pt);
    hp().injectButton(wnds.back()->getHWND(), NativeButtonKind::Release, 3, pt);
    hp().dispatchPending();
    EXPECT_EQ(panel.sheet().rowMenu().wnd().getHWND(), nullptr);
    EXPECT_EQ(vxtest::topWnd(hp()), wnds.back().get());

    panel.sheet().onDragMouse(0, WndMsg::LButtonDown, true);
    panel.sheet().onDragMouse(2, WndMsg::MouseMove, true);
    const BlockCodesPtr codes = mine->getCodes();
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(*codes, (std::vector<CodeKey>{b, c, a}));
}

// The shown list deleted: the sheet goes to the list that took its tab.
TEST_F(SpreadPanelTest, ShownListDeletedGivesWayToItsTab) {
    const auto list = spreadList(L"将删", {spread(9401, L"价差9401")});
    run();
    DlgReportQuoteArbitrage& panel = open(900, 400);
    panel.tabs().setCurItem(1);
    ASSERT_EQ(panel.sheet().getBlockId(), list->getId());
    EXPECT_TRUE(panel.centreButton().isHidden());
    Blocks::getInstance().deleteBlock(list);
    lists.clear();
    run();
    EXPECT_EQ(panel.tabs().tabCount(), 1);
    EXPECT_EQ(panel.sheet().getBlockId(), L"U_1");
    expectCentred(panel, 1.0f, "back on the empty default list");
}

// Either button opens "自定义套利管理" modal over the panel's window.
TEST_F(SpreadPanelTest, BothButtonsOpenTheSpreadListEditor) {
    setBlockArbCustomOpener(&showBlockArbCustom);
    DlgReportQuoteArbitrage& panel = open(900, 300);
    const RECT strip = panel.getTabRect(), add = panel.addButton().getRect();
    EXPECT_EQ(add.left, strip.right + 8);
    EXPECT_EQ(add.right, panel.getRect().right - 8);
    for (VXButtonView* button : {&panel.centreButton(), &panel.addButton()}) {
        std::wstring title;
        app->uiThread().post([&] {
            VXWnd* top = vxtest::topWnd(hp());
            title = top ? top->getTitle() : L"";
        });
        vxtest::answerNextBox(hp(), L"关闭");
        click(*wnds.back(), centre(button->getRect()));
        EXPECT_EQ(title, L"自定义套利管理");
        EXPECT_EQ(vxtest::topWnd(hp()), wnds.back().get());
    }
    setBlockArbCustomOpener(nullptr);
}

}  // namespace
