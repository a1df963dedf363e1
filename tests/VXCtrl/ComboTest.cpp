// The combo box over the headless platform: its drop-down is a pop-up window below the
// face (above it near the screen's bottom), the owner keeps the keyboard, and a row is
// chosen with the mouse or with the keys.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/List/VXComboBox.h"
#include "VXCtrl/List/VXComboBoxFilterViewT.h"

namespace {

constexpr uint32_t kDown = 0xff54, kUp = 0xff52, kReturn = 0xff0d, kEscape = 0xff1b;

class ComboTest : public vxtest::UIFixture {
protected:
    ComboTest() : wnd(L"combo", 0u, &root) {
        hp->setMonitors({{{0, 0, 1000, 740}, {0, 0, 1000, 700}, 96, true}});
        combo = root.addNewChild<VXUIBaseFrame<VXComboBox>>(&root);
        edit = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        combo->setItems({L"限价", L"市价", L"对手价", L"排队价", L"最新价", L"涨停价", L"跌停价", L"超价1",
                         L"超价2", L"超价3"});
        combo->selectRow(2);
        wnd.show(nullptr, {100, 100, 500, 400}, 0);
        root.setRect({0, 0, 400, 300});
        combo->setRect({20, 20, 220, 46});
        edit->setRect({20, 200, 220, 228});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    HWND h() { return wnd.getHWND(); }
    HWND drop() { return combo->dropWnd().getHWND(); }
    void click(HWND hwnd, POINT pt) {
        hp->injectMotion(hwnd, pt);
        hp->injectButton(hwnd, NativeButtonKind::Press, 1, pt);
        hp->injectButton(hwnd, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
    }
    void key(uint32_t keyval) {
        for (bool press : {true, false}) {
            NativeKeyEvent e;
            e.keyval = keyval;
            e.press = press;
            hp->injectKey(h(), e);
            hp->dispatchPending();
        }
    }
    POINT rowCentre(int32_t row) {
        RECT r = combo->dropList().getRect();
        combo->dropList().getRowRect(row, r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    VXUIBase root;
    VXWnd wnd;
    VXComboBox* combo = nullptr;
    VXEdit* edit = nullptr;
};

TEST_F(ComboTest, ClickOpensTheListBelowTheFaceAndTheOwnerKeepsTheKeyboard) {
    ASSERT_TRUE(edit->setFocus());
    click(h(), {100, 30});
    ASSERT_TRUE(combo->isDropped());
    RECT r{};
    ASSERT_TRUE(hp->getWindowRect(drop(), &r));
    const int32_t listHeight = 8 * combo->dropList().getRowHeight(0) + 2;  // at most eight rows
    EXPECT_EQ(r, (RECT{120, 146, 320, 146 + listHeight}));
    EXPECT_EQ(hp->getFocus(), h());
    EXPECT_TRUE(combo->isFocus());  // the face took the focus from the edit
    EXPECT_EQ(VXAppBase::getPopWnd(), &combo->dropWnd());
    EXPECT_EQ(combo->dropList().hoverRow(), 2);  // the chosen row is highlighted

    click(drop(), rowCentre(4));  // a press inside the list keeps it open until chosen
    EXPECT_EQ(combo->getSelText(), L"最新价");
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
}

TEST_F(ComboTest, ClickElsewhereOrOnTheFaceAgainClosesWithoutChoosing) {
    click(h(), {100, 30});
    ASSERT_TRUE(combo->isDropped());
    click(h(), {300, 150});
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(combo->getSelRow(), 2);

    click(h(), {100, 30});
    ASSERT_TRUE(combo->isDropped());
    click(h(), {100, 30});
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(combo->getSelRow(), 2);
}

TEST_F(ComboTest, KeysOpenMoveChooseAndEscape) {
    ASSERT_TRUE(combo->setFocus());
    key(kDown);
    ASSERT_TRUE(combo->isDropped());
    key(kDown);
    key(kDown);
    key(kUp);
    EXPECT_EQ(combo->dropList().hoverRow(), 3);
    key(kReturn);
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(combo->getSelText(), L"排队价");

    key(kDown);
    ASSERT_TRUE(combo->isDropped());
    for (int i = 0; i < 20; ++i) key(kDown);  // stops at the last row, which scrolls into view
    EXPECT_EQ(combo->dropList().hoverRow(), 9);
    EXPECT_TRUE(combo->dropList().isRowVisible(9));
    key(kEscape);
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(combo->getSelRow(), 3);
}

TEST_F(ComboTest, NearTheBottomOfTheScreenTheListOpensAbove) {
    wnd.setRect({100, 600, 500, 690});
    hp->dispatchPending();
    click(h(), {100, 30});
    RECT r{};
    ASSERT_TRUE(hp->getWindowRect(drop(), &r));
    EXPECT_EQ(r.bottom, 600 + 20);  // ends at the face's top
}

// Bad input: 20,000 items. A click opens the list at once, eight rows high, with the
// chosen row shown (the first, then one near the end); the keys walk to the last row
// and a click takes it.
TEST_F(ComboTest, TwentyThousandItemsOpenByAClickAndTheLastIsChosen) {
    std::vector<std::wstring> items;
    items.reserve(20000);
    for (int i = 0; i < 20000; ++i) items.push_back(L"item " + std::to_wstring(i));
    combo->setItems(items);
    for (int32_t chosen : {0, 19990}) {
        SCOPED_TRACE(chosen);
        combo->selectRow(chosen);
        click(h(), {100, 30});
        ASSERT_TRUE(combo->isDropped());
        RECT r{};
        ASSERT_TRUE(hp->getWindowRect(drop(), &r));
        EXPECT_EQ(rectHeight(r), 8 * combo->dropList().getRowHeight(0) + 2);
        EXPECT_EQ(combo->dropList().hoverRow(), chosen);
        EXPECT_TRUE(combo->dropList().isRowVisible(chosen));
        if (chosen == 0) click(h(), {100, 30});
    }
    for (int i = 0; i < 20; ++i) key(kDown);  // stops at the last row
    EXPECT_EQ(combo->dropList().hoverRow(), 19999);
    ASSERT_TRUE(combo->dropList().isRowVisible(19999));
    click(drop(), rowCentre(19999));
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(combo->getSelText(), L"item 19999");
}

TEST_F(ComboTest, RowOutOfRangeIsRefusedWithARecord) {
    vxtest::AssertCounter asserts;
    combo->selectRow(10);
    combo->selectRow(-2);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(combo->getSelRow(), 2);
    combo->selectRow(-1);  // no choice is a choice
    EXPECT_EQ(combo->getSelText(), L"");
}

}  // namespace

namespace {

// An editable combo over the same list whose arrow opens every row and puts
// the focus in its edit for typing, as the variety combos do; its edit covers
// the face but the drop-down square at the right.
class FilterCombo : public VXComboBoxFilterViewT<VXComboDropList> {
public:
    using VXComboBoxFilterViewT::VXComboBoxFilterViewT;
    bool chooseRow(int32_t row) override {
        dropList().setSelected(row);
        return true;
    }
    void onFilterTextChanged(const std::wstring&) override {}
    void setSelRow(int32_t row) override { dropList().setSelected(row); }
    void drawSelItem(VXDC&, const RECT&) override {}
    void onFaceClick() override {
        if (isDropped()) {
            closeDropDown();
            return;
        }
        openDropDown();
        edit().setFocus();
    }
};

class FilterComboTest : public vxtest::UIFixture {
protected:
    FilterComboTest() : wnd(L"filter", 0u, &root) {
        hp->setMonitors({{{0, 0, 1000, 740}, {0, 0, 1000, 700}, 96, true}});
        combo = root.addNewChild<VXUIBaseFrame<FilterCombo>>(&root);
        other = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        combo->dropList().setItems({L"rb", L"hc", L"cu"});
        wnd.show(nullptr, {100, 100, 500, 400}, 0);
        root.setRect({0, 0, 400, 300});
        combo->setRect({20, 20, 220, 46});
        other->setRect({20, 200, 220, 228});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    void click(POINT pt) {
        hp->injectMotion(wnd.getHWND(), pt);
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, pt);
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
    }

    VXUIBase root;
    VXWnd wnd;
    FilterCombo* combo = nullptr;
    VXEdit* other = nullptr;
};

// One click on the arrow opens the list with the focus in the edit, whether
// the focus was elsewhere or in the combo's own edit (the focus passing to
// its own edit closed the list it had just opened); a second click closes it,
// and so does a click elsewhere.
TEST_F(FilterComboTest, OneClickOnTheArrowOpensTheList) {
    const POINT arrow{210, 33};
    for (bool editFirst : {false, true}) {
        SCOPED_TRACE(editFirst);
        if (editFirst) ASSERT_TRUE(combo->edit().setFocus());
        else ASSERT_TRUE(other->setFocus());
        click(arrow);
        EXPECT_TRUE(combo->isDropped());
        EXPECT_TRUE(combo->edit().isFocus());
        click(arrow);
        EXPECT_FALSE(combo->isDropped());
        click(arrow);
        EXPECT_TRUE(combo->isDropped());
        click({300, 150});
        EXPECT_FALSE(combo->isDropped());
    }
}

}  // namespace
