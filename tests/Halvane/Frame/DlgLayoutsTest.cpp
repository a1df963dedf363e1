// "管理布局" headless over the frame: every refusal of its buttons and of the
// shown switch, the inline rename, the delete question, the move buttons at the
// border of the system layouts, and what the tab strip shows afterwards.

#include "Halvane/Frame/DlgLayouts.h"

#include "tests/Halvane/Frame/FrameFixture.h"

namespace {

using frametest::FrameFixture;
using frametest::Modal;

// S1 and S2 system; A (current), B and C user layouts.
constexpr const char* kLayouts =
    R"({"Layouts":{"S1":{"FileName":"s1"},"S2":{"FileName":"s2"},"A":{"FileName":"1","i":2},)"
    R"("B":{"FileName":"2","i":2},"C":{"FileName":"3","i":2}},"LastLayout":"A","MaxFileName":"3"})";

class DlgLayoutsTest : public FrameFixture {
protected:
    void SetUp() override {
        open(kLayouts);
        dlg = std::make_unique<DlgLayouts>(*layouts);
        dlg->showFor(*frame);
        hp->dispatchPending();
        ASSERT_TRUE(dlg->wnd().getHWND());
    }
    void TearDown() override {
        dlg.reset();
        FrameFixture::TearDown();
    }
    // Row k shows layout k - 1.
    int32_t rowOf(const std::string& name) {
        for (uint32_t i = 0; i < layouts->getLayoutCount(); ++i)
            if (nameOf(layouts->getLayoutByIndex(i)) == name) return static_cast<int32_t>(i) + 1;
        return -1;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < layouts->getLayoutCount(); ++i) out.push_back(nameOf(layouts->getLayoutByIndex(i)));
        return out;
    }
    void pressCell(int32_t row, int32_t col) {
        const RECT cell = dlg->list().getCellRect(row, col);
        const POINT pt{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        const HWND h = dlg->wnd().getHWND();
        hp->injectMotion(h, pt);
        hp->injectButton(h, NativeButtonKind::Press, 1, pt);
        hp->injectButton(h, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);  // the next press is no double click
        hp->dispatchPending();
    }
    void select(const std::string& name) { pressCell(rowOf(name), DlgLayouts::ListLayouts::kColNumber); }
    // The boxes a button's click showed, answered in order.
    std::vector<std::string> click(VXButtonView& button, std::vector<int> answers = {}) {
        Modal m;
        m.answers = std::move(answers);
        runModal(m, [&] { button.onClicked(); });
        return m.boxes;
    }

    std::unique_ptr<DlgLayouts> dlg;
};

using Boxes = std::vector<std::string>;

// Each button's refusal, with the layout it refuses, and nothing changed.
TEST_F(DlgLayoutsTest, RefusalsChangeNothing) {
    const std::vector<std::string> before = names();
    EXPECT_EQ(click(dlg->renameButton()), Boxes{"请选择布局"});
    EXPECT_EQ(click(dlg->deleteButton()), Boxes{"请选择布局"});
    EXPECT_EQ(click(dlg->upButton()), Boxes{"请选择布局"});
    EXPECT_EQ(click(dlg->downButton()), Boxes{"请选择布局"});
    const struct {
        const char* row;
        VXButtonView& button;
        const char* box;
    } cases[] = {
        {"S2", dlg->renameButton(), "系统布局不能改名"},
        {"S2", dlg->deleteButton(), "系统布局不能删除"},
        {"A", dlg->deleteButton(), "使用中的布局不能删除"},
    };
    for (const auto& c : cases) {
        select(c.row);
        EXPECT_EQ(click(c.button), Boxes{c.box}) << c.row;
    }
    EXPECT_EQ(names(), before);
}

// The header row cannot be selected; the move buttons follow the selected row:
// disabled on a system layout, enabled on a user layout.
TEST_F(DlgLayoutsTest, MoveButtonsFollowTheSelection) {
    EXPECT_TRUE(dlg->upButton().isDisabled());
    pressCell(0, 1);
    EXPECT_EQ(dlg->list().getSelectedRow(), -1);
    select("S1");
    EXPECT_TRUE(dlg->upButton().isDisabled() && dlg->downButton().isDisabled());
    select("B");
    EXPECT_FALSE(dlg->upButton().isDisabled() || dlg->downButton().isDisabled());
    select("S2");
    EXPECT_TRUE(dlg->upButton().isDisabled() && dlg->downButton().isDisabled());
}

// "前  移" on the first user layout (right below the system ones) and "后  移" on
// the last row do nothing; a move takes the selection along.
TEST_F(DlgLayoutsTest, MovesStopAtTheSystemLayoutsAndTheEnd) {
    const std::vector<std::string> before = names();
    ASSERT_EQ(before, (std::vector<std::string>{"S1", "S2", "A", "B", "C"}));
    select("A");
    EXPECT_TRUE(click(dlg->upButton()).empty());
    select("C");
    EXPECT_TRUE(click(dlg->downButton()).empty());
    EXPECT_EQ(names(), before);

    click(dlg->upButton());
    EXPECT_EQ(names(), (std::vector<std::string>{"S1", "S2", "A", "C", "B"}));
    EXPECT_EQ(dlg->list().getSelectedRow(), rowOf("C"));
}

// Deleting asks with the name; "否" keeps the layout, "是" removes it and the
// tab strip's list no longer has it.
TEST_F(DlgLayoutsTest, DeleteAsksWithTheName) {
    select("B");
    EXPECT_EQ(click(dlg->deleteButton(), {4}), Boxes{"是否要删除布局 B"});
    EXPECT_NE(rowOf("B"), -1);
    EXPECT_EQ(click(dlg->deleteButton(), {2}), Boxes{"是否要删除布局 B"});
    EXPECT_EQ(rowOf("B"), -1);
    EXPECT_EQ(tabs().userList().getRowCount(), 3);  // A, C, 新建布局
}

// The current layout cannot be hidden; hiding the only shown user layout brings
// the "+" back, showing it again takes it away.
TEST_F(DlgLayoutsTest, HidingRefusesTheCurrentLayoutAndBringsThePlusBack) {
    Modal m;
    runModal(m, [&] { pressCell(rowOf("A"), DlgLayouts::ListLayouts::kColShown); });
    EXPECT_EQ(m.boxes, Boxes{"使用中的布局不能隐藏"});
    EXPECT_TRUE(layouts->getLayoutByName(L"A")->isShow());

    // S1 current: B and C hidden, then A, the last shown user layout.
    owner.current = layouts->getLayoutByName(L"S1");
    pressCell(rowOf("B"), DlgLayouts::ListLayouts::kColShown);
    pressCell(rowOf("C"), DlgLayouts::ListLayouts::kColShown);
    EXPECT_FALSE(addShown());
    pressCell(rowOf("A"), DlgLayouts::ListLayouts::kColShown);
    EXPECT_FALSE(layouts->getLayoutByName(L"A")->isShow());
    EXPECT_TRUE(addShown());
    EXPECT_EQ(tabCount(), 2);
    pressCell(rowOf("C"), DlgLayouts::ListLayouts::kColShown);
    EXPECT_FALSE(addShown());
    EXPECT_EQ(tabCount(), 3);
    EXPECT_EQ(userTab(), "C");
}

// The inline editor: an unchanged name reports nothing, another layout's name
// is refused, a free name renames the layout (its file stays) and the tabs and
// "LastLayout" follow the current layout's new name.
TEST_F(DlgLayoutsTest, InlineRename) {
    auto& editor = dlg->list().nameEditor();
    auto finish = [&](const std::wstring& text) {
        Modal m;
        runModal(m, [&] {
            editor.setText(text);
            editor.onKeyboard(WndMsg::KeyDown, VK_RETURN, nullptr);
        });
        return m.boxes;
    };
    select("A");
    EXPECT_TRUE(click(dlg->renameButton()).empty());
    ASSERT_FALSE(editor.isHidden());
    EXPECT_EQ(editor.getText(), L"A");
    EXPECT_TRUE(finish(L"A").empty());
    EXPECT_TRUE(editor.isHidden());

    click(dlg->renameButton());
    EXPECT_EQ(finish(L"B"), Boxes{"布局名已存在"});
    click(dlg->renameButton());
    EXPECT_EQ(finish(L""), Boxes{"名称不能为空"});
    EXPECT_EQ(nameOf(layouts->getLayoutByIndex(2)), "A");

    click(dlg->renameButton());
    EXPECT_TRUE(finish(L"交易").empty());
    LayoutInfoPtr renamed = layouts->getLayoutByName(L"交易");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->getFileName(), "1");
    EXPECT_EQ(renamed, owner.current);
    EXPECT_EQ(layouts->getLastLayout(), L"交易");
    EXPECT_EQ(userTab(), "交易");

    // Escape drops the edit without a report.
    click(dlg->renameButton());
    editor.setText(L"X");
    editor.onKeyboard(WndMsg::KeyDown, VK_ESCAPE, nullptr);
    EXPECT_FALSE(layouts->hasLayout(L"X"));
}

// Hiding, moving and deleting wait for a save; "确定" closes the
// window and asks for the delayed one.
TEST_F(DlgLayoutsTest, OnlyOkAsksForTheSave) {
    select("B");
    pressCell(rowOf("B"), DlgLayouts::ListLayouts::kColShown);
    click(dlg->upButton());
    click(dlg->deleteButton(), {2});
    EXPECT_EQ(counted->armed, 0);
    dlg->okButton().onClicked();
    hp->dispatchPending();
    EXPECT_EQ(counted->armed, 1);
    EXPECT_FALSE(dlg->wnd().getHWND() && UIPlatform::get().isWindowVisible(dlg->wnd().getHWND()));
}

// The dialog outlives the frame it acts for: the frame's end closes it and a
// later button reaches no frame (the sanitizer watches).
TEST_F(DlgLayoutsTest, TheFramesEndClosesTheDialog) {
    wnd->destroyWnd();
    wnd.reset();
    hp->dispatchPending();
    EXPECT_EQ(dlg->wnd().getHWND(), nullptr);
    owner.current = nullptr;
    dlg->list().setSelectedRow(rowOf("B"));  // no window to press in
    EXPECT_EQ(click(dlg->deleteButton(), {2}), Boxes{"是否要删除布局 B"});
    EXPECT_EQ(rowOf("B"), -1);
}

}  // namespace
