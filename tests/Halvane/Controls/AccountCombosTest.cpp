// The account combos over the headless platform, against an account manager
// of the test's own: typing filters through the initials search in upper
// case, the owner hears only of a real change, account and group events
// re-read the shown text without a notice, and the drop-down shows at most
// ten rows of 30 units.

#include <string>
#include <vector>

#include "Halvane/Controls/ComboAccAndGroups.h"
#include "Halvane/Controls/ComboAccounts.h"
#include "Halvane/Controls/ListAccountsView.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "tests/Trade/VXTrade/Account/AccountMgrFixture.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

struct Notices : ComboAccounts::INotify, ComboAccAndGroups::INotify {
    void onAccountChanged(ComboAccounts*, const AccKey* key) override { accounts.push_back(key->getAccountID()); }
    void onAccGroupChanged(ComboAccAndGroups*, const SelAccGroupKey* key) override {
        groups.push_back({key->getType(), key->getID()});
    }
    std::vector<int32_t> accounts;
    std::vector<std::pair<int32_t, uint32_t>> groups;
};

class AccountCombosTest : public vxtest::UIFixture {
protected:
    AccountCombosTest() : wnd(L"combos", 0u, &root) {
        hp->setMonitors({{{0, 0, 1600, 1200}, {0, 0, 1600, 1160}, 96, true}});
        accmgr::installDefaultServer();
        AccountMgr::setMaxAccID(0);
        login = std::make_shared<Account>(1, "1001", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        zhang = add("8001", L"张三");
        li = add("8002", L"李四");
        group1 = mgr.newAccGroup(L"组1");
        groupB = mgr.newAccGroup(L"北组");
        wnd.show(nullptr, {100, 100, 600, 500}, 0);
        root.setRect({0, 0, 500, 400});
        hp->dispatchPending();
    }
    // The combos and their pop-up windows go while the platform is there.
    void TearDown() override {
        for (VXUIBase* view : placed) delete view;
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    ~AccountCombosTest() override {
        mgr.clear();
        TradeServers::getInstance().setDefServerSource({});
        accmgr::takeEvents();
    }

    AccountRef add(const char* user, const wchar_t* nick) {
        auto acc = std::make_shared<Account>(AccountMgr::newAccID(), user, nick, "pw");
        mgr.addAcc(acc, nullptr);
        return acc;
    }
    template <class C>
    C* place(C* combo) {
        placed.push_back(combo);
        combo->setRect({20, 20, 220, 46});
        hp->dispatchPending();
        return combo;
    }
    // The user types: the edit's text changes and it tells the combo.
    template <class C>
    void type(C* combo, const wchar_t* text) {
        combo->edit().setText(text);
        combo->onEditChanged(&combo->edit());
    }
    template <class L>
    std::vector<std::wstring> rows(L& list) {
        std::vector<std::wstring> out;
        for (int32_t r = 0; r < list.getRowCount(); ++r) out.push_back(list.getRowText(r));
        return out;
    }

    AccountMgr mgr;
    std::vector<VXUIBase*> placed;  // children of root, deleted in TearDown
    VXUIBase root;
    VXWnd wnd;
    Notices notices;
    AccountRef login, zhang, li;
    AccGroupRef group1, groupB;
};

struct FilterCase {
    const wchar_t* typed;
    std::vector<std::wstring> rows;
    int32_t accounts;  // the filter count: -1 for no filter
};

// Accounts whose initials hold the typed text, then groups; lower case
// matches as upper; an empty text lists everything again.
TEST_F(AccountCombosTest, TypingFiltersAccountsThenGroups) {
    auto* combo = place(root.addNewChild<ComboAccAndGroups>(&root, &notices, mgr));
    const FilterCase cases[] = {
        {L"1", {L"1001", L"8001(张三)", L"组1"}, 2},
        {L"zs", {L"8001(张三)"}, 1},
        {L"ZS", {L"8001(张三)"}, 1},
        {L"BZ", {L"北组"}, 0},
        {L"Q", {}, 0},
        {L"", {L"1001", L"8001(张三)", L"8002(李四)", L"北组", L"组1"}, -1},
    };
    for (const auto& c : cases) {
        type(combo, c.typed);
        EXPECT_TRUE(combo->isDropped()) << to_utf8String(c.typed);
        EXPECT_EQ(rows(combo->dropList()), c.rows) << to_utf8String(c.typed);
        EXPECT_EQ(combo->dropList().filterCount(), c.accounts) << to_utf8String(c.typed);
    }
    combo->closeDropDown();
    hp->dispatchPending();
    // The account combo lists no groups.
    auto* accounts = place(root.addNewChild<ComboAccounts>(&root, &notices, mgr));
    type(accounts, L"1");
    EXPECT_EQ(rows(accounts->dropList()), (std::vector<std::wstring>{L"1001", L"8001(张三)"}));
}

// Choosing the chosen item again tells nobody; another account or a group
// is reported once, with its kind.
TEST_F(AccountCombosTest, OnlyARealChangeIsReported) {
    auto* combo = place(root.addNewChild<ComboAccAndGroups>(&root, &notices, mgr));
    auto* accounts = place(root.addNewChild<ComboAccounts>(&root, &notices, mgr));
    EXPECT_EQ(combo->edit().getText(), L"1001");  // the default selection
    EXPECT_EQ(accounts->edit().getText(), L"1001");

    combo->selectRow(0);
    accounts->selectRow(0);
    EXPECT_TRUE(notices.groups.empty());
    EXPECT_TRUE(notices.accounts.empty());

    accounts->selectRow(2);
    accounts->selectRow(2);
    EXPECT_EQ(notices.accounts, std::vector<int32_t>{static_cast<int32_t>(li->getID())});
    EXPECT_EQ(accounts->edit().getText(), L"8002(李四)");

    type(combo, L"1");  // rows: 1001, 8001(张三), 组1
    combo->selectRow(2);
    ASSERT_EQ(notices.groups.size(), 1u);
    EXPECT_EQ(notices.groups[0], (std::pair<int32_t, uint32_t>{SelAccGroupKeyView::kGroup, group1->getID()}));
    EXPECT_EQ(combo->edit().getText(), L"组1");

    // Following the default from outside tells nobody either.
    combo->setSelAccGroupKey(SelAccGroupKey(zhang));
    EXPECT_EQ(combo->edit().getText(), L"8001(张三)");
    EXPECT_EQ(notices.groups.size(), 1u);
}

// Keys in the edit: Down opens and walks, Up before the first row wraps to
// the last, Enter takes the highlighted row (reported once) and closes;
// Escape drops the edit's selection first, then closes.
TEST_F(AccountCombosTest, EditKeysWalkWrapAndTake) {
    constexpr uint32_t kDown = 0xff54, kUp = 0xff52, kReturn = 0xff0d, kEscape = 0xff1b;
    auto* combo = place(root.addNewChild<ComboAccAndGroups>(&root, &notices, mgr));
    auto key = [&](uint32_t keyval) {
        for (bool press : {true, false}) {
            NativeKeyEvent e;
            e.keyval = keyval;
            e.press = press;
            hp->injectKey(wnd.getHWND(), e);
            hp->dispatchPending();
        }
    };
    ASSERT_TRUE(combo->edit().setFocus());
    key(kDown);
    ASSERT_TRUE(combo->isDropped());
    EXPECT_EQ(combo->dropList().hoverRow(), 1);  // opened on the chosen row 0, then one down
    key(kUp);
    key(kUp);
    EXPECT_EQ(combo->dropList().hoverRow(), 4);  // wrapped: the last row, group 组1
    key(kDown);
    EXPECT_EQ(combo->dropList().hoverRow(), 0);  // and back to the first
    key(kUp);
    key(kReturn);
    EXPECT_FALSE(combo->isDropped());
    ASSERT_EQ(notices.groups.size(), 1u);
    EXPECT_EQ(notices.groups[0].second, group1->getID());
    EXPECT_EQ(combo->edit().getText(), L"组1");

    EXPECT_TRUE(combo->edit().hasSelection());  // the chosen text is selected
    key(kEscape);
    EXPECT_FALSE(combo->edit().hasSelection());
    EXPECT_EQ(combo->edit().getText(), L"组1");
    key(kDown);
    ASSERT_TRUE(combo->isDropped());
    key(kEscape);
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(notices.groups.size(), 1u);
}

// A renamed group and a changed nickname show at once; the choice stays and
// nobody is told. An account removed shows an empty text.
TEST_F(AccountCombosTest, EventsRereadTheTextWithoutANotice) {
    auto* combo = place(root.addNewChild<ComboAccAndGroups>(&root, &notices, mgr));
    auto* accounts = place(root.addNewChild<ComboAccounts>(&root, &notices, mgr));
    combo->setSelAccGroupKey(SelAccGroupKey(SelAccGroupKeyView::kGroup, group1->getID()));
    accounts->selectRow(1);
    notices.accounts.clear();

    mgr.setAccGroupName(group1, L"新组");
    combo->onUserWndMsg(kMsgGroupRenamed, nullptr);
    EXPECT_EQ(combo->edit().getText(), L"新组");

    zhang->setNickName("张三丰");
    accounts->onUserWndMsg(kMsgAccNameChanged, nullptr);
    EXPECT_EQ(accounts->edit().getText(), L"8001(张三丰)");

    EXPECT_EQ(mgr.delAcc(zhang), L"");
    accounts->onUserWndMsg(kMsgAccDeleted, nullptr);
    EXPECT_EQ(accounts->edit().getText(), L"");
    EXPECT_EQ(accounts->getAccKey().getAccountID(), static_cast<int32_t>(zhang->getID()));
    EXPECT_TRUE(notices.accounts.empty());
    EXPECT_TRUE(notices.groups.empty());
}

// 30 units a row, ten rows at most; a longer list scrolls. A row whose
// account went after the count draws nothing, with a record.
TEST_F(AccountCombosTest, TheDropDownShowsAtMostTenRows) {
    auto* accounts = place(root.addNewChild<ComboAccounts>(&root, &notices, mgr));
    EXPECT_EQ(accounts->dropList().getSize(0, 0).cy, 3 * 30 + 2);
    accounts->openDropDown();
    hp->dispatchPending();
    EXPECT_TRUE(accounts->dropList().scrollBar().isHidden());
    accounts->closeDropDown();
    hp->dispatchPending();

    for (int i = 0; i < 22; ++i) add(std::to_string(9000 + i).c_str(), L"");
    ASSERT_EQ(accounts->dropList().getRowCount(), 25);
    EXPECT_EQ(accounts->dropList().getSize(0, 0).cy, 10 * 30 + 2);
    accounts->openDropDown();
    hp->dispatchPending();
    EXPECT_FALSE(accounts->dropList().scrollBar().isHidden());

    accounts->closeDropDown();
    hp->dispatchPending();
    ListAccountsView list(nullptr, nullptr);
    list.setAccountMgr(mgr);
    EXPECT_EQ(list.getRowText(1), L"8001(张三)");
    EXPECT_EQ(list.getAccKey(2).getAccountID(), static_cast<int32_t>(li->getID()));
    EXPECT_EQ(list.getAccKey(99).getAccountID(), 0);
    EXPECT_EQ(list.getRowText(99), L"");
}

}  // namespace
