// "多账号设置" headless against the account manager, its login account logged
// in to the simulated broker: one table of cases, each a script of clicks and
// inline edits on the dialog, the boxes it shows, and what the manager holds
// afterwards. Whatever the case, the rows' passwords are wiped once the window
// has closed, and no typed password reaches the diagnostic log.

#include <functional>
#include <string>
#include <vector>

#include "Frame/e2e/AccountDialogsSim.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"

namespace vxtest {
namespace {

// Drives the accounts dialog with simulated mouse and keyboard input and compares its rows with
// what the account manager holds. The helpers turn an account and a field into a row, a column and
// then a click point, so the scripts never depend on pixel positions. Edits collect in the
// dialog's rows and reach the manager only through 确定, which is why the checks often look at both
// sides. Rows are looked up afresh at every step, because adding or deleting one changes the
// positions.
class DlgSetAccountsSim : public AccountDialogsSim {
protected:
    using Field = DlgSetAccounts::Field;

    // The row of the account (or of the first row showing that user id).
    static int32_t rowOf(DlgSetAccounts& dlg, const AccountRef& acc) {
        // Matching is by account reference alone, so two accounts that share the user id "u1" are
        // still told apart. Without a match the result is -1, which is no valid row for a click.
        for (size_t r = 0; r < dlg.list().rowCount(); ++r)
            if (dlg.list().rowAt(r).account == acc) return static_cast<int32_t>(r);
        return -1;
    }
    // The count is made signed before the subtraction, so an empty list gives -1 instead of
    // wrapping to a huge unsigned number. After 新增 this is the new row.
    static int32_t lastRow(DlgSetAccounts& dlg) { return static_cast<int32_t>(dlg.list().rowCount()) - 1; }
    POINT cell(DlgSetAccounts& dlg, int32_t row, int32_t field) {
        const int32_t col = dlg.list().colOf(field);
        // EXPECT rather than ASSERT, since ASSERT can only return from a void function and this
        // one returns a point.
        EXPECT_GE(col, 0) << field;
        return centre(dlg.list().getCellRect(row, col));
    }
    void click(DlgSetAccounts& dlg, int32_t row, int32_t field) { pressAt(dlg.wnd(), cell(dlg, row, field), 1); }
    void dblClick(DlgSetAccounts& dlg, int32_t row, int32_t field) { pressAt(dlg.wnd(), cell(dlg, row, field), 2); }
    // Double-clicks the cell and ends its editor with the text.
    void edit(DlgSetAccounts& dlg, int32_t row, int32_t field, const std::wstring& text) {
        dblClick(dlg, row, field);
        // Only for cells that do open an editor. Where the dialog refuses to edit, as with the
        // logged-in account's user id, the scripts call dblClick alone. A failure here leaves this
        // helper only; the later steps of the script still run.
        ASSERT_FALSE(dlg.list().editor().isHidden());
        enter(dlg.list().editor(), text);
    }
    // Opens the row's group drop-down and clicks its row n (0 is "无").
    void pickGroup(DlgSetAccounts& dlg, int32_t row, int32_t n) {
        // The drop-down has a window of its own, so the second click goes to that window and not
        // to the dialog's.
        click(dlg, row, Field::kGroup);
        ASSERT_TRUE(dlg.list().groupDropDown().isShown());
        pressAt(dlg.list().groupDropDown().wnd(), rowCentre(dlg.list().groupDropDown().list(), n), 1);
    }
    void pressButton(DlgSetAccounts& dlg, VXButtonView& button) { pressAt(dlg.wnd(), centre(button.getRect()), 1); }
    void pressAdd(DlgSetAccounts& dlg) { pressButton(dlg, dlg.addButton()); }
    void ok(DlgSetAccounts& dlg) { pressButton(dlg, dlg.okButton()); }
    // The window's close box.
    static void closeBox(DlgSetAccounts& dlg) { dlg.wnd().onClose(); }
};

using RowAction = std::function<void(DlgSetAccounts&)>;

// One scenario, run by the loop at the end of the test. The check runs after the dialog's loop has
// ended but while the dialog object still lives, so it can read the rows as they were left.
struct RowCase {
    const char* name;
    std::function<void()> arrange;  // before the dialog is built; may be empty
    std::vector<RowAction> script;     // the last one closes the dialog
    std::vector<int> answers;       // of the boxes, in order; 4 beyond
    int result;                     // of the dialog's loop
    std::vector<std::string> boxes; // each a prefix of the box shown
    std::function<void(DlgSetAccounts&)> check;
};

TEST_F(DlgSetAccountsSim, EveryEditWaitsForOkAndTheManagerGetsWhatTheRowsSay) {
    // Pairs on both sides of each limit: 15 characters pass and 16 fail for a user id, 40 pass and
    // 41 fail for a password.
    const std::wstring id15(15, L'7'), id16(16, L'7'), pw40(40, L'z'), pw41(41, L'z');
    const std::string typedPassword = "t0pS3cret-typed";
    const std::string twinPassword = "Pw-twin";
    // Filled by one case's arrange and read by its script and check. The lambdas capture it by
    // reference, so it has to be declared before the table and outlive the loop.
    AccountRef twin;
    const RowCase cases[] = {
        {"新增 twice leaves one empty row and opens its user id again",
         nullptr,
         {[&](auto& d) { pressAdd(d); }, [&](auto& d) { pressAdd(d); }, [&](auto& d) { closeBox(d); }},
         {},
         DlgResult::Dismiss,
         {},
         [&](DlgSetAccounts& d) {
             // Three accounts exist after the reset, so one new row makes four; a second 新增 must
             // not make a fifth. The new row is index 3.
             EXPECT_EQ(d.list().rowCount(), 4u);
             EXPECT_TRUE(d.list().rowAt(3).userId.empty());
             EXPECT_FALSE(d.list().rowAt(3).account);
             EXPECT_EQ(d.list().editedField(), Field::kUserId);
             EXPECT_EQ(mgr().getAccCount(), 3u);
         }},
        {"user ids refused: empty, 16 characters, not ASCII, another row's; 15 and a 40-character password pass",
         nullptr,
         {[&](auto& d) { edit(d, rowOf(d, zhang), Field::kUserId, L""); },
          [&](auto& d) {
              // 新增 has already opened the user id editor, so the text is entered without a
              // double-click. "8001" belongs to zhang and is refused, but the row stays and the
              // following steps go on editing it as the last row.
              pressAdd(d);
              enter(d.list().editor(), L"8001");
          },
          [&](auto& d) { edit(d, lastRow(d), Field::kUserId, id16); },
          [&](auto& d) { edit(d, lastRow(d), Field::kUserId, L"账号7"); },
          [&](auto& d) { edit(d, lastRow(d), Field::kUserId, id15); },
          [&](auto& d) { edit(d, lastRow(d), Field::kPassword, pw41); },
          [&](auto& d) { edit(d, lastRow(d), Field::kPassword, pw40); }, [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {"错误提示|用户ID不能为空", "错误提示|用户已存在", "错误提示|用户ID不能超过15个字符",
          "错误提示|用户ID只能由英文字母、数字和符号组成", "错误提示|密码不能超过40个字符"},
         [&](DlgSetAccounts&) {
             // Seven entries were made and five refused, one box each. Only the 15-character id
             // and the 40-character password passed, and they end up together in one new account.
             AccountRef created = mgr().getAccRefByUserID(to_narrowString(id15));
             ASSERT_TRUE(created);
             EXPECT_EQ(passwordOf(created), to_narrowString(pw40));
             EXPECT_GT(created->getID(), 10u);
             EXPECT_EQ(created->getAccountServer(), login->getAccountServer());  // the login account's server
             EXPECT_FALSE(created->getGroup());
             // The empty user id was refused, so zhang's row kept the old one and 确定 left the
             // account as it was.
             EXPECT_EQ(zhang->getUserId(), std::string("8001"));
             EXPECT_EQ(mgr().getAccCount(), 4u);
         }},
        {"a logged-in account keeps its id and password, its nickname and group change",
         nullptr,
         {[&](auto& d) { dblClick(d, rowOf(d, login), Field::kUserId); },
          [&](auto& d) { dblClick(d, rowOf(d, login), Field::kPassword); },
          [&](auto& d) { edit(d, rowOf(d, login), Field::kNickName, L"主号"); },
          [&](auto& d) { pickGroup(d, rowOf(d, login), 1); }, [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {"错误提示|已登录用户无法修改账号", "错误提示|已登录用户无法修改密码"},
         [&](DlgSetAccounts&) {
             // The same account object is still filed under its ID: a new nickname or group is
             // applied in place, unlike a new user id, which replaces the account.
             EXPECT_EQ(mgr().getAccRef(login->getID()), login);
             EXPECT_EQ(login->getUserId(), std::string("u1"));
             EXPECT_EQ(passwordOf(login), "secret");
             EXPECT_TRUE(login->isLogined());
             EXPECT_EQ(login->getNickName(), L"主号");
             EXPECT_EQ(login->getShowName(), L"u1(主号)");
             EXPECT_EQ(login->getGroup(), group1);
         }},
        {"the login account and an account of its user id cannot be deleted",
         [&] { twin = add("u1", L"副本", twinPassword.c_str(), nullptr); },
         {[&](auto& d) { click(d, rowOf(d, login), Field::kDelete); },
          [&](auto& d) { click(d, rowOf(d, twin), Field::kDelete); }, [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {"错误提示|主账号无法删除", "错误提示|主账号无法删除"},
         [&](DlgSetAccounts& d) {
             // The twin is a different account, yet it is refused as well, because the user id
             // decides and not the reference. Neither row was marked as deleted, and the manager
             // holds the usual three plus the twin.
             EXPECT_TRUE(d.list().deletedAccounts().empty());
             EXPECT_EQ(mgr().getAccRef(twin->getID()), twin);
             EXPECT_EQ(mgr().getAccCount(), 4u);
         }},
        {"closing without 确定 changes nothing, a deleted row included",
         nullptr,
         {[&](auto& d) { click(d, rowOf(d, zhang), Field::kDelete); },
          [&](auto& d) { edit(d, rowOf(d, li), Field::kNickName, L"李四二"); },
          [&](auto& d) { pickGroup(d, rowOf(d, li), 0); },
          [&](auto& d) {
              pressAdd(d);
              enter(d.list().editor(), L"8009");
          },
          [&](auto& d) { edit(d, lastRow(d), Field::kPassword, to_wide(typedPassword.c_str())); },
          [&](auto& d) { closeBox(d); }},
         {DlgResult::Yes},
         DlgResult::Dismiss,
         {"操作提示|是否要删除账号 8001(张三)"},
         [&](DlgSetAccounts& d) {
             // The question was answered with yes, so the dialog did record the deletion, but the
             // manager still holds zhang because 确定 was never pressed.
             EXPECT_EQ(d.list().deletedAccounts(), std::vector<AccountRef>{zhang});
             EXPECT_EQ(mgr().getAccRef(zhang->getID()), zhang);
             EXPECT_EQ(li->getNickName(), L"李四");
             // The script had picked row 0, "无", for this account; that choice was dropped with
             // the window too.
             EXPECT_EQ(li->getGroup(), group1);
             EXPECT_FALSE(mgr().getAccRefByUserID("8009"));
             EXPECT_EQ(mgr().getAccCount(), 3u);
         }},
        {"a changed user id makes a new account with the row's nickname, password and group",
         nullptr,
         {[&](auto& d) { edit(d, rowOf(d, li), Field::kUserId, L"8003"); }, [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {},
         [&](DlgSetAccounts&) {
             // The test's own reference keeps the old account usable, so its ID can still be asked
             // for after the manager has dropped it.
             EXPECT_FALSE(mgr().getAccRef(li->getID()));
             EXPECT_FALSE(mgr().getAccRefByUserID("8002"));
             AccountRef created = mgr().getAccRefByUserID("8003");
             ASSERT_TRUE(created);
             EXPECT_NE(created->getID(), li->getID());
             EXPECT_EQ(created->getNickName(), L"李四");
             // Nobody typed a password in this case; it was carried over from the old account.
             EXPECT_EQ(passwordOf(created), "Pw-8002");
             EXPECT_EQ(created->getGroup(), group1);
             // One and not two: the new account took the old one's place in the group.
             EXPECT_EQ(group1->getAccCount(), 1u);
         }},
        {"an account with a spread position is neither deleted nor given another user id",
         [&] { holdSpread(zhang); },
         {[&](auto& d) { click(d, rowOf(d, zhang), Field::kDelete); },
          [&](auto& d) { edit(d, rowOf(d, zhang), Field::kUserId, L"8009"); },
          [&](auto& d) { edit(d, rowOf(d, li), Field::kNickName, L"李四二"); }, [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {"错误提示|有套利委托、持仓，无法删除", "错误提示|8001(张三)：有套利委托、持仓，无法删除"},
         [&](DlgSetAccounts&) {
             EXPECT_EQ(mgr().getAccRefByUserID("8001"), zhang);
             EXPECT_FALSE(mgr().getAccRefByUserID("8009"));
             EXPECT_EQ(mgr().getAccCount(), 3u);
             EXPECT_EQ(li->getNickName(), L"李四二");  // the other rows still apply
         }},
        {"a row deleted in the dialog is deleted on 确定; a new row is removed without a question",
         nullptr,
         {[&](auto& d) { click(d, rowOf(d, zhang), Field::kDelete); },
          [&](auto& d) {
              // A row that exists only in the dialog has nothing to lose in the manager, so
              // deleting it shows no box. That is why a single question and a single answer are
              // listed, both for zhang.
              pressAdd(d);
              enter(d.list().editor(), L"8010");
          },
          [&](auto& d) { click(d, lastRow(d), Field::kDelete); }, [&](auto& d) { ok(d); }},
         {DlgResult::Yes},
         DlgResult::Yes,
         {"操作提示|是否要删除账号 8001(张三)"},
         [&](DlgSetAccounts&) {
             EXPECT_FALSE(mgr().getAccRef(zhang->getID()));
             EXPECT_FALSE(mgr().getAccRefByUserID("8010"));
             EXPECT_EQ(mgr().getAccCount(), 2u);
         }},
        {"a row without a password stops 确定 at its password cell",
         nullptr,
         {[&](auto& d) {
              pressAdd(d);
              enter(d.list().editor(), L"8010");
          },
          [&](auto& d) { ok(d); },
          [&](auto& d) {
              // This step can run only if 确定 left the dialog open. It then closes the window
              // itself, hence the result Dismiss.
              EXPECT_EQ(d.list().editedField(), Field::kPassword);
              EXPECT_EQ(d.list().getSelectedRow(), lastRow(d));
              closeBox(d);
          }},
         {},
         DlgResult::Dismiss,
         {"错误提示|密码不能为空"},
         [&](DlgSetAccounts&) { EXPECT_FALSE(mgr().getAccRefByUserID("8010")); }},
        {"an account deleted elsewhere while the dialog is open is not filed again",
         nullptr,
         {[&](auto& d) { edit(d, rowOf(d, zhang), Field::kNickName, L"新名"); },
          [&](auto& d) {
              // The account goes while its row still holds an unsaved nickname, and the dialog is
              // then told by hand that group members changed. 确定 must not bring the account back
              // by applying that row.
              mgr().delAcc(zhang);
              d.onUserWndMsg(kMsgGroupMembersChanged, nullptr);
          },
          [&](auto& d) { ok(d); }},
         {},
         DlgResult::Yes,
         {},
         [&](DlgSetAccounts&) {
             EXPECT_FALSE(mgr().getAccRef(zhang->getID()));
             EXPECT_FALSE(mgr().getAccRefByUserID("8001"));
             EXPECT_EQ(mgr().getNoGroupAccCount(), 1u);  // the login account alone
         }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: arrange adds to the fresh accounts, and the dialog is built after
        // both so that its rows show them. Without the reset, deletions and renames would leak
        // into the next case.
        resetAccounts();
        if (c.arrange) c.arrange();
        DlgSetAccounts dlg(nullptr);
        std::vector<DialogDriver::Step> steps;
        // The action is copied into the step while the dialog is captured by reference, which
        // holds because the dialog is declared before the driver and outlives it. Every step
        // returns true, whatever its expectations found.
        for (const RowAction& a : c.script) steps.push_back([&dlg, a] {
            a(dlg);
            return true;
        });
        // The driver has to exist before run(), which does not return until a script step has
        // closed the dialog.
        DialogDriver driver(*hp, dlg.wnd(), std::move(steps), c.answers);
        const int result = dlg.run();
        driver.stop();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(driver.boxes.size(), c.boxes.size());
        // Bounded by both sizes, so a missing or extra box fails the count above without reading
        // past either list. rfind from position 0 equal to 0 means "starts with", which lets a
        // case give only the beginning of a box's text.
        for (size_t i = 0; i < c.boxes.size() && i < driver.boxes.size(); ++i)
            EXPECT_EQ(driver.boxes[i].rfind(c.boxes[i], 0), 0u) << driver.boxes[i];
        c.check(dlg);
        // The rows' plain passwords did not outlive the window.
        for (size_t r = 0; r < dlg.list().rowCount(); ++r) EXPECT_TRUE(dlg.list().rowAt(r).password.empty()) << r;
        deliveries();
    }
    // Checked once after all cases, so the log of the whole run is covered. The 40 z's are also
    // contained in the refused 41-character password.
    for (const std::string& secret : {typedPassword, twinPassword, std::string("Pw-8001"), std::string("Pw-8002"),
                                      std::string(40, 'z')})
        EXPECT_EQ(diag->count(secret), 0) << secret;
}

}  // namespace
}  // namespace vxtest
