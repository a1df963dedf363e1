// The accounts panel headless against an account manager of the test's own:
// the rows it measures from the groups, what a click, a right click and a
// double click do to the default selection, the inline edit of a multiple or
// ratio with what it refuses, the mode pop-up and the context menu.

#include <string>
#include <vector>

#include "Halvane/Frame/DlgAccounts.h"
#include "Halvane/Logs/Logs.h"
#include "tests/Halvane/Frame/PanelFixture.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace {

using paneltest::PanelFixture;

class AccountsPanelTest : public PanelFixture {
protected:
    DlgAccounts& open() {
        auto* panel = new __NewLife<DlgAccounts>(mgr);
        return *host<DlgAccounts>(panel, SIZE{288, 400});
    }
    AccsListCtrl& grid() { return static_cast<DlgAccounts*>(wnd->getRoot())->grid(); }
    // A line's rect for the mouse (only its columns matter to the grid).
    RECT lineRect() { return RECT{0, 0, 288, 30}; }
    // The grid's rows start below its header.
    POINT linePoint(int lineIndex) {
        const RECT rows = grid().getRowsRect();
        return POINT{rows.left + 20, rows.top + lineIndex * 30 + 15};
    }
    void click(POINT pt) {
        hp->injectMotion(wnd->getHWND(), pt);
        hp->injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, pt);
        hp->injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);  // no double click with the next one
        hp->dispatchPending();
    }
};

// Row 0 holds the accounts outside groups and has no header line; a group row
// is its header line and one line per member, an empty group its header only.
TEST_F(AccountsPanelTest, RowsFollowTheGroupsAndTheirMembers) {
    struct Case {
        const char* name;
        int outside;                 // accounts in no group
        std::vector<int> members;    // per group, in name order
        std::vector<int> heights;    // rows 0..n
    } cases[] = {
        {"every account in a group", 0, {2}, {0, 90}},
        {"an empty group between", 1, {0, 1}, {30, 30, 60}},
        {"no group", 3, {}, {90}},
    };
    for (const Case& c : cases) {
        mgr.clear();
        int n = 0;
        for (int i = 0; i < c.outside; ++i) account(("o" + std::to_string(++n)).c_str(), L"");
        int g = 0;
        for (int members : c.members) {
            const AccGroupRef group = mgr.newAccGroup(L"G" + std::to_wstring(++g));
            for (int i = 0; i < members; ++i) account(("m" + std::to_string(++n)).c_str(), L"", group);
        }
        if (!wnd) open();
        AccsListCtrl& list = grid();
        list.resetRows();
        ASSERT_EQ(list.getRowCount(), static_cast<int>(c.heights.size())) << c.name;
        int total = 0;
        for (int r = 0; r < list.getRowCount(); ++r) {
            EXPECT_EQ(list.getRowHeight(r), c.heights[r]) << c.name << " row " << r;
            total += c.heights[r];
        }
        EXPECT_EQ(list.getRowTotalHeight(), total) << c.name;
        // The first line of the grid is the first non-empty row's first line.
        VXListRowContext ctx;
        ctx.area = list.getRowsRect();
        list.toRowContext(linePoint(0), ctx);
        EXPECT_EQ(ctx.row, c.outside ? 0 : 1) << c.name;
    }
}

// A click on the third line (a member of the first group) moves the default
// selection there; a click on the group's header line selects the group.
TEST_F(AccountsPanelTest, AClickMovesTheDefaultSelection) {
    const AccountRef outside = account("8001", L"甲");
    const AccGroupRef group = mgr.newAccGroup(L"组1");
    const AccountRef first = account("8002", L"乙", group);
    const AccountRef second = account("8003", L"丙", group);
    mgr.setDefSelAccGroup(SelAccGroup(outside));
    open();
    click(linePoint(3));  // row 0 (one line), the header, then the members
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), second);
    EXPECT_EQ(grid().clickedItem().get(), second);
    click(linePoint(1));
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), group);
    EXPECT_EQ(grid().clickedItem().get(), group);
    (void)first;
}

// A right click makes the line the clicked item before the menu opens, and the
// menu acts on it; it leaves the default selection alone. A double click on
// the mode cell of an account outside groups opens nothing and selects nothing.
TEST_F(AccountsPanelTest, RightClickSelectsFirstAndModeCellOutsideGroupsDoesNothing) {
    const AccountRef a = account("8001", L"甲");
    const AccountRef b = account("8002", L"乙");
    mgr.setDefSelAccGroup(SelAccGroup(a));
    AccsListCtrl& list = open().grid();
    list.mouseOnLine(0, 1, AccsListCtrl::kName, WndMsg::RButtonDown, lineRect());
    list.mouseOnLine(0, 1, AccsListCtrl::kName, WndMsg::RButtonUp, lineRect());
    EXPECT_EQ(list.clickedItem().get(), b);
    EXPECT_EQ(list.menuTarget(), b);
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), a);
    EXPECT_STREQ(list.menu().getText(0), L"禁用");

    list.mouseOnLine(0, 1, AccsListCtrl::kMode, WndMsg::LButtonDblClk, lineRect());
    EXPECT_TRUE(list.editor().isHidden());
    EXPECT_FALSE(list.editedAccount());
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), a);
}

// The inline edit of a member's multiple (whole, at least 1) or ratio (at
// least 0.01, two decimals): what is typed is stored as typed, or refused with
// the box that names the field and nothing stored ("2.7" is neither 27 nor 2,
// an empty or absurd text not the minimum); an unchanged text reaches nothing.
TEST_F(AccountsPanelTest, InlineEditStoresWhatIsTypedOrRefusesIt) {
    const AccGroupRef multiple = mgr.newAccGroup(L"A倍数组");
    const AccGroupRef ratio = mgr.newAccGroup(L"B比例组");
    ratio->setMultiple(false);
    const AccountRef m = account("8001", L"", multiple);
    const AccountRef r = account("8002", L"", ratio);
    AccsListCtrl& list = open().grid();
    struct Case {
        const AccountRef* account;
        int row;
        double before;
        const wchar_t* typed;
        double stored;
        bool reachesOwner;
        std::wstring box;  // the refusal, empty for none
    } cases[] = {
        {&m, 1, 1, L"2.7", 1, false, L"倍数：须为整数，“2.7”不是整数"},
        {&m, 1, 3, L"0", 3, false, L"倍数：不能小于1"},
        {&m, 1, 3, L"", 3, false, L"请输入倍数"},
        {&m, 1, 3, L"-1", 3, false, L"倍数：不能为负数"},
        {&m, 1, 3, L"abc", 3, false, L"倍数：“abc”不是有效的数字"},
        {&m, 1, 3, L"1e30", 3, false, L"倍数：“1e30”不是有效的数字"},
        {&m, 1, 3, L"4", 4, true, L""},
        {&m, 1, 2, L"2", 2, false, L""},
        {&r, 2, 1, L"0.004", 1, false, L"比例：最多2位小数，“0.004”有3位"},
        {&r, 2, 1, L"-1", 1, false, L"比例：不能为负数"},
        {&r, 2, 1, L"0.5", 0.5, true, L""},
        {&r, 2, 0.5, L"0.50", 0.5, false, L""},
    };
    vxtest::BoxTexts boxes(*hp);
    for (const Case& c : cases) {
        const AccountRef& acc = *c.account;
        acc->setMultiple(c.before);
        acc->setScale(c.before);
        list.mouseOnLine(c.row, 0, AccsListCtrl::kMode, WndMsg::LButtonDblClk, lineRect());
        ASSERT_FALSE(list.editor().isHidden()) << c.typed;
        ASSERT_EQ(list.editedAccount(), acc);
        list.editor().setText(c.typed);
        KeyInfo key;
        list.editor().onKeyboard(WndMsg::KeyDown, VK_RETURN, &key);
        EXPECT_EQ(boxes.take(), c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box})
            << c.typed;
        if (c.box.empty()) EXPECT_TRUE(list.editor().isHidden()) << c.typed;
        const double now = c.row == 1 ? acc->getMultiple() : acc->getScale();
        EXPECT_DOUBLE_EQ(now, c.stored) << c.typed;
        // The owner forgets the account once it handled the text.
        EXPECT_EQ(!list.editedAccount(), c.reachesOwner) << c.typed;
        list.editor().cancel();
    }
}

// The mode pop-up sets the group's mode and always closes; the mode the group
// already has changes nothing.
TEST_F(AccountsPanelTest, ModePopUpSwitchesTheModeAndClosesEvenWhenUnchanged) {
    const AccGroupRef group = mgr.newAccGroup(L"组1");
    account("8001", L"", group);
    AccsListCtrl& list = open().grid();
    const RECT cell{100, 40, 170, 70};
    for (int row : {1, 1, 0}) {
        list.mouseOnLine(1, -1, AccsListCtrl::kMode, WndMsg::LButtonDown, cell);
        ASSERT_TRUE(list.isModeListShown());
        const HWND pop = list.modeList().wnd().getHWND();
        const POINT pt{20, row * 30 + 15};
        hp->injectMotion(pop, pt);
        hp->injectButton(pop, NativeButtonKind::Press, 1, pt);
        hp->injectButton(pop, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
        EXPECT_FALSE(list.isModeListShown()) << "row " << row;
        EXPECT_EQ(group->isMultiple(), row == 0) << "row " << row;
    }
    // A press on the group's other cells selects the group instead.
    list.mouseOnLine(1, -1, AccsListCtrl::kName, WndMsg::LButtonDown, cell);
    EXPECT_FALSE(list.isModeListShown());
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), group);
}

// "启用" clears the flag and logs 3301, and no login starts: the connecting
// step, which leaves a reason in the account's error text whatever ends it
// (here no server), never runs. "禁用" stops the account again; "登录" starts
// its login even when disabled.
TEST_F(AccountsPanelTest, MenuEnablesWithoutLoginAndLogsInOnRequest) {
    const AccountRef a = account("8001", L"甲");
    a->disable();
    CompanyMsgCenter::getInstance().takePending();
    AccsListCtrl& list = open().grid();
    list.mouseOnLine(0, 0, AccsListCtrl::kName, WndMsg::RButtonUp, lineRect());
    ASSERT_EQ(list.menuTarget(), a);
    EXPECT_STREQ(list.menu().getText(0), L"启用");
    list.runMenuRow(0);
    EXPECT_FALSE(a->isDisabled());
    EXPECT_FALSE(a->isStarted()) << "enabling does not log in";
    EXPECT_EQ(a->getErrorText(), L"") << "enabling took no connecting step";
    const auto record = Logs::getInstance().ordinary().at(0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, 3301);
    EXPECT_EQ(record->text, L"启用");
    bool posted = false;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) posted = posted || d.id == kMsgLogRecord;
    EXPECT_TRUE(posted);

    EXPECT_STREQ(list.menu().getText(0), L"禁用");
    list.runMenuRow(0);
    EXPECT_TRUE(a->isDisabled());
    list.runMenuRow(1);
    // The connecting step ran and refused the disabled account.
    EXPECT_EQ(a->getErrorText(), AccountBase::kDisabledText) << "登录 takes the connecting step of a disabled account too";
}

// Deleted between the count and the paint: the grid paints what is left and
// measures the missing group, and the line of a missing account outside
// groups, as nothing; presses where they stood find nobody.
TEST_F(AccountsPanelTest, AGroupDeletedBetweenCountAndPaintMeasuresNothing) {
    const AccountRef kept = account("7999", L"");
    const AccountRef loose = account("8000", L"");
    const AccGroupRef group = mgr.newAccGroup(L"组1");
    account("8001", L"", group);
    AccsListCtrl& list = open().grid();
    EXPECT_EQ(list.getRowHeight(0), 60);
    EXPECT_EQ(list.getRowHeight(1), 60);
    EXPECT_EQ(mgr.delAcc(loose), L"");
    EXPECT_EQ(list.getRowHeight(0), 30);
    EXPECT_EQ(list.accountAt(0, 0), kept);
    EXPECT_FALSE(list.accountAt(0, 1));
    mgr.delAccGroup(group);
    EXPECT_EQ(list.getRowHeight(1), 0);
    EXPECT_FALSE(list.accountAt(1, 0));
    list.mouseOnLine(0, 1, AccsListCtrl::kName, WndMsg::LButtonDown, lineRect());
    list.mouseOnLine(1, 0, AccsListCtrl::kName, WndMsg::LButtonDown, lineRect());
    wnd->getRoot()->repaint();
    hp->dispatchPending();
}

}  // namespace
