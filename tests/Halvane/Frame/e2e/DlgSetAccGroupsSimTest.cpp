// The account-group dialog headless against the account manager, its login
// account logged in to the simulated broker: one table of cases, each a script
// of clicks on the dialog's lists and buttons, the boxes it shows and what the
// manager holds afterwards. Every action reaches the manager at once.

#include <functional>
#include <string>
#include <vector>

#include "Frame/e2e/AccountDialogsSim.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "support/TestSupport.h"

namespace vxtest {
namespace {

// Plays clicks into the account-group dialog and compares what the account manager holds
// afterwards. A table describes the cases: each is arranged, run modally while a DialogDriver
// works through its steps, closed by one added step, and then checked against its expected boxes
// and state. The helpers turn an account or a cell into a click point and read names and user ids
// back from the manager. The cases share the inherited accounts and group1, so resetAccounts must
// come before each arrangement. The second test calls the account list directly, without a modal
// run.
class DlgSetAccGroupsSim : public AccountDialogsSim {
protected:
    using Groups = DlgSetAccGroups::ListGroups;

    // Presses a cell of the group list (a row's name selects it).
    void groupCell(DlgSetAccGroups& dlg, int32_t row, int32_t col) {
        pressAt(dlg.wnd(), centre(dlg.groupList().getCellRect(row, col)), 1);
    }
    // Finds the account's row through the rowAccount overload for the list's type, then clicks the
    // middle of that row. It returns after one click, because the click can change the list being
    // walked. An account without a row fails the test instead of clicking elsewhere.
    template <class L>
    void checkRow(DlgSetAccGroups& dlg, L& list, const AccountRef& acc) {
        for (int32_t row = 0; row < list.getRowCount(); ++row) {
            if (rowAccount(list, row) != acc) continue;
            pressAt(dlg.wnd(), rowCentre(list, row), 1);
            return;
        }
        ADD_FAILURE() << "no row of " << acc->getUserId();
    }
    // Takes the row number as the manager's index among the accounts without a group, so it holds
    // only while the list shows them in that order.
    AccountRef rowAccount(DlgSetAccGroups::ListAccounts&, int32_t row) {
        return mgr().getNoGroupAccRefByIndex(static_cast<size_t>(row));
    }
    // Reads group1, not the group selected in the dialog, so checkRow on the group's list is
    // meaningful only while group1 is selected.
    AccountRef rowAccount(DlgSetAccGroups::ListGroupAccounts&, int32_t row) {
        return group1 ? group1->getAccRefByIndex(static_cast<size_t>(row)) : nullptr;
    }
    void press(DlgSetAccGroups& dlg, VXButtonView& button) { pressAt(dlg.wnd(), centre(button.getRect()), 1); }
    static std::vector<std::wstring> groupNames() {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < mgr().getAccGroupCount(); ++i) out.push_back(mgr().getAccGroupRefByIndex(i)->getName());
        return out;
    }
    // Keeps the order of the set, which is not the order of joining: 8002 is in the group first,
    // yet the cases expect it after 8001.
    static std::vector<std::string> userIds(const AccRefSet& accounts) {
        std::vector<std::string> out;
        for (const AccountRef& acc : accounts) out.push_back(acc->getUserId());
        return out;
    }
    // A null group counts as one without members.
    static std::vector<std::string> members(const AccGroupRef& group) {
        return group ? userIds(group->getAccs()) : std::vector<std::string>{};
    }
};

using GroupAction = std::function<void(DlgSetAccGroups&)>;
using GroupIds = std::vector<std::string>;
using GroupNames = std::vector<std::wstring>;

struct GroupCase {
    const char* name;
    // Runs after resetAccounts, so it may use zhang, li and group1, and what it adds is there when
    // the dialog first reads the manager.
    std::function<void()> arrange;  // before the dialog is built; may be empty
    std::vector<GroupAction> script;     // the close box follows
    std::vector<int> answers;       // of the boxes, in order; 4 beyond
    // Beginnings of the expected "caption|text" records, in order; a box may carry more text after
    // them.
    std::vector<std::string> boxes;
    // Runs after the modal run has ended but while the dialog object still lives, so its lists and
    // selection can still be read.
    std::function<void(DlgSetAccGroups&)> check;
};

TEST_F(DlgSetAccGroupsSim, ActionsReachTheManagerAtOnceAndRefusalsChangeNothing) {
    // These stand outside the table because the lambdas capture them by reference: arrange or a
    // script step fills them, and later steps see the new value.
    AccountRef acc3, acc4;
    AccGroupRef other;
    const GroupCase cases[] = {
        {"a group name is refused when empty or held; a new group becomes the selected one",
         nullptr,
         {[&](auto& d) { press(d, d.addButton()); },
          [&](auto& d) {
              // resetAccounts has already made this group, so the name is held.
              d.nameEdit().setText(L"组1");
              press(d, d.addButton());
          },
          [&](auto& d) {
              d.nameEdit().setText(L"组2");
              press(d, d.addButton());
          }},
         {},
         {"错误提示|组名不能为空", "错误提示|组名已经存在"},
         [&](DlgSetAccGroups& d) {
             EXPECT_EQ(groupNames(), (GroupNames{L"组1", L"组2"}));
             // An ASSERT inside a lambda leaves only that lambda; the remaining cases still run.
             ASSERT_TRUE(d.selectedGroup());
             EXPECT_EQ(d.selectedGroup()->getName(), L"组2");
             EXPECT_TRUE(d.nameEdit().getText().empty());
         }},
        {"without a group, checked accounts ask for one and stay",
         [&] { mgr().delAccGroup(group1); },
         {[&](auto& d) { checkRow(d, d.accountList(), zhang); }, [&](auto& d) { press(d, d.rightButton()); }},
         {},
         {"错误提示|请选择组"},
         [&](DlgSetAccGroups& d) {
             EXPECT_FALSE(d.selectedGroup());
             EXPECT_EQ(d.groupAccountList().getRowCount(), 0);
             EXPECT_EQ(userIds(d.checkedAccounts()), GroupIds{"8001"});
             // The login account, 8001, and 8002, which lost its group when 组1 was deleted.
             EXPECT_EQ(mgr().getNoGroupAccCount(), 3u);
         }},
        {"three checked accounts move into the group with their checks cleared, two move back",
         [&] {
             acc3 = add("8003", L"", "Pw-8003", nullptr);
             acc4 = add("8004", L"", "Pw-8004", nullptr);
         },
         {[&](auto& d) { checkRow(d, d.accountList(), zhang); },
          [&](auto& d) { checkRow(d, d.accountList(), acc3); },
          [&](auto& d) { checkRow(d, d.accountList(), acc4); },
          [&](auto& d) { press(d, d.rightButton()); },
          [&](auto& d) {
              // Checked in the middle of the script, since the later steps move two accounts back
              // out.
              EXPECT_EQ(members(group1), (GroupIds{"8001", "8002", "8003", "8004"}));
              EXPECT_EQ(d.accountList().getRowCount(), 1);  // the login account
              EXPECT_EQ(d.groupAccountList().getRowCount(), 4);
              EXPECT_TRUE(d.checkedAccounts().empty());
          },
          [&](auto& d) { checkRow(d, d.groupAccountList(), li); },
          [&](auto& d) { checkRow(d, d.groupAccountList(), acc3); },
          [&](auto& d) { press(d, d.leftButton()); }},
         {},
         {},
         [&](DlgSetAccGroups& d) {
             EXPECT_EQ(members(group1), (GroupIds{"8001", "8004"}));
             // The login account that stayed, plus 8002 and 8003: 1 + 2 = 3.
             EXPECT_EQ(d.accountList().getRowCount(), 3);
             EXPECT_TRUE(d.checkedGroupAccounts().empty());
             EXPECT_FALSE(li->getGroup());
         }},
        {"deleting the selected group selects the next, the last leaves none; another row's icon does nothing",
         [&] {
             mgr().newAccGroup(L"A");
             mgr().newAccGroup(L"B");
         },
         // Rows: A, B, 组1; A is selected at the start.
         {[&](auto& d) { groupCell(d, 1, Groups::kColName); },
          [&](auto& d) { groupCell(d, 0, Groups::kColDel); },  // selects A, deletes nothing
          [&](auto& d) { groupCell(d, 0, Groups::kColDel); },
          [&](auto& d) {
              // The delete icon of row 0 was clicked twice, but only the second click, with A
              // already selected, asked and deleted. The expected boxes confirm it, with one
              // question for A.
              EXPECT_EQ(groupNames(), (GroupNames{L"B", L"组1"}));
              ASSERT_TRUE(d.selectedGroup());
              EXPECT_EQ(d.selectedGroup()->getName(), L"B");
          },
          [&](auto& d) { groupCell(d, 1, Groups::kColName); },
          [&](auto& d) { groupCell(d, 1, Groups::kColDel); }},
         {DlgResult::Yes, DlgResult::Yes},
         {"操作提示|是否要删除用户组 A", "操作提示|是否要删除用户组 组1"},
         [&](DlgSetAccGroups& d) {
             EXPECT_EQ(groupNames(), GroupNames{L"B"});
             // B still exists, but 组1 was the last row, so there was no next group to select.
             EXPECT_FALSE(d.selectedGroup());
             EXPECT_FALSE(li->getGroup());
             EXPECT_EQ(d.groupAccountList().getRowCount(), 0);
         }},
        {"a group is renamed, but not to an empty or a held name; an unchanged name does nothing",
         [&] { mgr().newAccGroup(L"组2"); },
         {[&](auto& d) { groupCell(d, 0, Groups::kColMod); },
          [&](auto& d) { enter(d.groupList().editor(), L""); },
          [&](auto& d) { groupCell(d, 0, Groups::kColMod); },
          [&](auto& d) { enter(d.groupList().editor(), L"组1"); },
          [&](auto& d) { groupCell(d, 0, Groups::kColMod); },
          [&](auto& d) { enter(d.groupList().editor(), L"组2"); },
          [&](auto& d) { groupCell(d, 0, Groups::kColMod); },
          [&](auto& d) { enter(d.groupList().editor(), L"交易组"); }},
         {},
         {"错误提示|组名不能为空", "错误提示|组名已经存在"},
         [&](DlgSetAccGroups& d) {
             // The four edits give only two boxes: the empty name and the held 组2 are refused,
             // while 组1 typed over itself passes silently. The group object stays the same and
             // only its name changes.
             EXPECT_EQ(group1->getName(), L"交易组");
             // 交 is U+4EA4 and 组 is U+7EC4, so the renamed group sorts first.
             EXPECT_EQ(groupNames(), (GroupNames{L"交易组", L"组2"}));  // in code-unit order
             EXPECT_EQ(d.selectedGroup(), group1);
         }},
        {"selecting another group clears the group checks and keeps the available ones",
         [&] { other = mgr().newAccGroup(L"组2"); },
         {[&](auto& d) { checkRow(d, d.accountList(), zhang); },
          [&](auto& d) { checkRow(d, d.groupAccountList(), li); },
          [&](auto& d) { groupCell(d, 1, Groups::kColName); }},
         {},
         {},
         [&](DlgSetAccGroups& d) {
             EXPECT_EQ(d.selectedGroup(), other);
             EXPECT_TRUE(d.checkedGroupAccounts().empty());
             EXPECT_EQ(userIds(d.checkedAccounts()), GroupIds{"8001"});
         }},
        {"account events re-read the lists and drop the checks of accounts that went",
         nullptr,
         {[&](auto& d) { checkRow(d, d.accountList(), zhang); },
          [&](auto& d) {
              mgr().delAcc(zhang);
              acc3 = add("8003", L"", "Pw-8003", nullptr);
              // The messages are handed to the dialog directly, so it has handled both before the
              // next step presses the button.
              d.onUserWndMsg(kMsgAccDeleted, nullptr);
              d.onUserWndMsg(kMsgAccAdded, nullptr);
          },
          [&](auto& d) { press(d, d.rightButton()); }},
         {},
         {},
         [&](DlgSetAccGroups& d) {
             EXPECT_TRUE(d.checkedAccounts().empty());
             EXPECT_EQ(d.accountList().getRowCount(), 2);  // the login account and 8003
             // The test's own reference keeps the deleted account object alive, so its id can
             // still be asked for.
             EXPECT_FALSE(mgr().getAccRef(zhang->getID()));
             // The press on the right button found no checks left, so 8003 did not join the group.
             EXPECT_EQ(members(group1), GroupIds{"8002"});
         }},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetAccounts();
        if (c.arrange) c.arrange();
        DlgSetAccGroups dlg(nullptr);
        std::vector<DialogDriver::Step> steps;
        // The action is copied into the step, but the dialog is captured by reference and has to
        // outlive the driver's run.
        for (const GroupAction& a : c.script) steps.push_back([&dlg, a] {
            a(dlg);
            return true;
        });
        // Without this last step nothing in the script would close the dialog and let the modal
        // run below return.
        steps.push_back([&dlg] {
            dlg.wnd().onClose();
            return true;
        });
        DialogDriver driver(*hp, dlg.wnd(), std::move(steps), c.answers);
        EXPECT_EQ(dlg.run(), DlgResult::Dismiss);
        driver.stop();
        EXPECT_EQ(driver.boxes.size(), c.boxes.size());
        // The loop stops at the shorter list, so a missing box is reported by the count above and
        // not read out of range. rfind from position 0 gives 0 only when the record begins with
        // the expected text.
        for (size_t i = 0; i < c.boxes.size() && i < driver.boxes.size(); ++i)
            EXPECT_EQ(driver.boxes[i].rfind(c.boxes[i], 0), 0u) << driver.boxes[i];
        c.check(dlg);
        deliveries();
    }
}

// The lists read the manager at every paint; a row asked for after its account
// went (the count read before the removal) resolves to nothing, with one
// record, and changes nothing.
TEST_F(DlgSetAccGroupsSim, ARowWhoseAccountWentBetweenCountAndPaintIsSkipped) {
    resetAccounts();
    DlgSetAccGroups dlg(nullptr);
    // The login account and 8001 make two rows, so this is row 1; after the removal one row is
    // left and index 1 is past the end.
    const int32_t stale = dlg.accountList().getRowCount() - 1;  // 8001, the last one
    mgr().delAcc(zhang);
    AssertCounter asserts;
    EXPECT_FALSE(dlg.accountList().isChecked(stale));
    dlg.accountList().onCheckClicked(stale);
    // One record for the two calls together, not one for each.
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(dlg.checkedAccounts().empty());
}

}  // namespace
}  // namespace vxtest
