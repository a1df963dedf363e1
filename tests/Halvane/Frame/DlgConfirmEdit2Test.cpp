// The name box and the one-argument boxes headless: which names keep the
// box open (and with which message), what a confirmed box hands its owner,
// where its views stand, and what the question and error boxes show.

#include "Halvane/Frame/DlgConfirmEdit2.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/Halvane/Blocks/BlocksTestSupport.h"
#include "tests/Halvane/Login/DialogDriver.h"

namespace {

using logintest::drive;

// Names the owner's lists already use.
struct TakenNames {
    static inline std::vector<std::wstring> taken;
    static bool isUsed(std::wstring_view name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); }
};

using NewName = DlgConfirmEdit2<L"板块名称", BlockNameOk, BlockNameCancel, TakenNames, DlgConfirmEdit2Base::kNew>;
using Rename = DlgConfirmEdit2<L"板块名称", BlockNameOk, BlockNameCancel, TakenNames, DlgConfirmEdit2Base::kRename>;

class NameBox : public vxtest::UIFixture {
protected:
    NameBox() { TakenNames::taken = {L"自选1", L"{}"}; }
};

// A refused name leaves the box open with one error box; nothing reaches the
// owner. No list is named "", yet the empty name is refused.
TEST_F(NameBox, RefusedNamesKeepTheBoxOpen) {
    const struct {
        const char* what;
        std::wstring name;
        const char* box;
    } cases[] = {
        {"empty", L"", "名称不能为空"},
        {"blanks only", L" \t\u3000", "名称不能为空"},
        {"used", L"自选1", "\"自选1\"已经存在"},
        {"used, with braces that are no placeholder", L"{}", "\"{}\"已经存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rename dlg(nullptr);
        const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                              dlg.edit().setText(c.name);
                                              dlg.okButton().onClicked();
                                          }});
        EXPECT_EQ(d.result, 99) << "the box closed";
        ASSERT_EQ(d.boxes.size(), 1u);
        EXPECT_EQ(d.boxes[0], c.box);
    }
}

// A free name closes with 2 and is read exactly as typed, spaces included.
TEST_F(NameBox, FreeNameIsHandedOverAsTyped) {
    const std::wstring typed = L" 自选1 ";
    NewName dlg(nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          dlg.edit().setText(typed);
                                          dlg.okButton().onClicked();
                                      }});
    EXPECT_EQ(d.result, 2);
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_EQ(dlg.getName(), typed);
}

// Return typed in the name confirms it as the button does.
TEST_F(NameBox, ReturnConfirmsTheName) {
    NewName dlg(nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          dlg.edit().setText(L"自选2");
                                          dlg.edit().setFocus();
                                          NativeKeyEvent e;
                                          e.keyval = 0xff0d;  // Return
                                          hp->injectKey(dlg.wnd().getHWND(), e);
                                          hp->dispatchPending();
                                      }});
    EXPECT_EQ(d.result, 2);
    EXPECT_EQ(dlg.getName(), L"自选2");
}

// Cancelling checks nothing and gives 4, so the owner creates nothing.
TEST_F(NameBox, CancelGivesFourWithoutACheck) {
    NewName dlg(nullptr);
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] { dlg.cancelButton().onClicked(); }});
    EXPECT_EQ(d.result, 4);
    EXPECT_TRUE(d.boxes.empty());
}

TEST_F(NameBox, TitleFollowsTheModeAndTheViewsStandInTheirRow) {
    Rename rename(nullptr);
    EXPECT_EQ(rename.wnd().getTitle(), L"重命名板块");
    NewName dlg(nullptr);
    EXPECT_EQ(dlg.wnd().getTitle(), L"新建板块");
    ASSERT_TRUE(dlg.wnd().show(0));
    hp->dispatchPending();
    EXPECT_EQ(dlg.getSize(0, 0).cx, 380);
    EXPECT_EQ(dlg.getSize(0, 0).cy, 78);
    const RECT box = dlg.getRect(), edit = dlg.edit().getRect();
    const RECT ok = dlg.okButton().getRect(), cancel = dlg.cancelButton().getRect();
    EXPECT_EQ(edit.top, box.top + 8);
    EXPECT_EQ(edit.bottom - edit.top, 28);
    EXPECT_EQ(edit.right, box.right - 8);
    EXPECT_EQ(cancel.right, edit.right);
    EXPECT_EQ(cancel.top, edit.bottom + 8);
    EXPECT_EQ(ok.right, cancel.left - 8);
    for (const RECT& b : {ok, cancel}) {
        EXPECT_EQ(b.right - b.left, 58);
        EXPECT_EQ(b.bottom - b.top, 20);
    }
    EXPECT_GT(edit.left, box.left + 8) << "the caption stands left of the edit";
    dlg.wnd().closeWnd(4);
}

// The question shows the filled text and is true only for "是".
TEST_F(NameBox, ConfirmBoxFillsItsPlaceholderAndIsTrueOnlyForYes) {
    for (const wchar_t* button : {L"是", L"否"}) {
        std::wstring shown;
        app->uiThread().post([&] {
            VXWnd* top = vxtest::topWnd(*hp);
            if (auto* box = top ? dynamic_cast<DlgConfirmSingleLineBase*>(top->getRoot()) : nullptr)
                shown = box->text();
        });
        vxtest::answerNextBox(*hp, button);
        EXPECT_EQ(confirmBox(nullptr, L"是否要删除布局 {}", L"A{}"), button == std::wstring(L"是"));
        EXPECT_EQ(shown, L"是否要删除布局 A{}");
    }
}

TEST(FormatOne, FillsTheOnePlaceholderAndSurvivesABadFormat) {
    EXPECT_EQ(formatOne(L"是否要删除\"{}\"", L"规则1"), L"是否要删除\"规则1\"");
    vxtest::AssertCounter asserts;
    EXPECT_EQ(formatOne(L"坏{格式", L"x"), L"坏{格式");
    EXPECT_EQ(asserts.delta(), 1u);
}

class BlockNames : public blocktest::BlocksTest {};

// The default watch list is not among the watch lists' names, so a user list
// may take its name; the default spread list is among the spread lists'.
TEST_F(BlockNames, DefaultListsCountOnlyForSpreadLists) {
    blocks->loadCustomBlocks();
    ASSERT_NE(blocks->createCustomBlock(L"甲"), nullptr);
    ASSERT_NE(blocks->createArbCustomBlock(L"跨期"), nullptr);
    const struct {
        const wchar_t* name;
        bool watch, spread;
    } cases[] = {
        {L"甲", true, false},
        {L"跨期", false, true},
        {L"我的自选", false, false},
        {L"我的套利", false, true},
        {L"乙", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WatchListNames::isUsed(*blocks, c.name), c.watch) << to_utf8String(c.name);
        EXPECT_EQ(SpreadListNames::isUsed(*blocks, c.name), c.spread) << to_utf8String(c.name);
    }
}

}  // namespace
