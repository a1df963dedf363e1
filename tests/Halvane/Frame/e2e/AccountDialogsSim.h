#pragma once
// The account dialogs headless over the process's account manager, whose
// login account "u1" is logged in to the simulated broker. Each case starts
// from the same accounts: the login account, "8001" (张三, no group) and
// "8002" (李四, in group "组1"). A case runs its dialog modal through the
// dialog driver, which records the boxes ("caption|text") and answers them.

#include <memory>
#include <string>
#include <vector>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/Frame/DlgSetAccGroups.h"
#include "Halvane/Frame/DlgSetAccounts.h"
#include "Include/SecretChars.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Position/ArbDetailPositions.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "VXConfig/Paths.h"
#include "tests/TradeUI/DlgAccountService/DialogDriver.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {

class AccountDialogsSim : public AccountSimFixture {
protected:
    AccountDialogsSim() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        ui = std::make_unique<TestApp>();
        EXPECT_EQ(ui->init(), 0);
    }
    ~AccountDialogsSim() override {
        ui.reset();
        UIPlatform::install(nullptr);
    }
    void SetUp() override {
        AccountSimFixture::SetUp();
        // The dialogs' icons come from the build's Res folder.
        PathConfig::getInstance().setInstallFolders();
        AccountMgr::setMaxAccID(10);
        login = makeAccount(2, "u1");
        mgr().setLoginAcc(login);
        mgr().addAcc(login, nullptr);
        login->login();
        ASSERT_TRUE(waitLogined(*login));
    }
    void TearDown() override {
        releaseSpread();
        // The fixture ends the login account once nothing else holds it.
        login.reset();
        zhang.reset();
        li.reset();
        group1.reset();
        AccountSimFixture::TearDown();
    }

    static AccountMgr& mgr() { return AccountMgr::getInstance(); }

    // The accounts every case starts from; any other account and group goes.
    void resetAccounts() {
        releaseSpread();
        for (size_t i = mgr().getAccCount(); i-- > 0;)
            if (AccountRef acc = mgr().getAccRefByIndex(i); acc && acc != login) mgr().delAcc(acc);
        while (AccGroupRef group = mgr().getAccGroupRefByIndex(0)) mgr().delAccGroup(group);
        group1 = mgr().newAccGroup(L"组1");
        zhang = add("8001", L"张三", "Pw-8001", nullptr);
        li = add("8002", L"李四", "Pw-8002", group1);
        login->setNickName("");
        mgr().setAccToGroup(login, nullptr);
        deliveries();
    }
    AccountRef add(const char* user, const wchar_t* nick, const char* password, const AccGroupRef& group) {
        auto acc = std::make_shared<Account>(AccountMgr::newAccID(), user, nick, password);
        mgr().addAcc(acc, group);
        return acc;
    }
    // A spread detail position with a leg on the account: it cannot be deleted.
    void holdSpread(const AccountRef& acc) {
        const std::string id = std::to_string(acc->getID());
        const std::string json = R"({"ad0":[0,77,1,48,0,1,20240102],"ab1":[{"adl0":[)" + id +
                                 R"(,48,49,1]},{"adl0":[)" + id + R"(,49,49,1]}]})";
        JDoc doc(json.data(), json.size());
        spread = std::make_shared<ArbDPosInfo>(doc.root());
        std::unique_lock lock(ArbPositions::getInstance().details().lock());
        ArbPositions::getInstance().details().addDPosUnsafe(spread);
    }
    void releaseSpread() {
        if (!spread) return;
        std::unique_lock lock(ArbPositions::getInstance().details().lock());
        ArbPositions::getInstance().details().removeDPosUnsafe(spread);
        spread.reset();
    }
    static std::string passwordOf(const AccountRef& acc) {
        std::shared_lock lock(acc->passwordLock());
        SecretChars<41>::Plain plain(acc->passwordUnsafe());
        return plain.c_str();
    }

    // ---- input, each handled at once ----
    void pressAt(VXWnd& wnd, POINT pt, int times) {
        hp->setForegroundWindow(wnd.getHWND());
        hp->injectMotion(wnd.getHWND(), pt);
        for (int i = 0; i < times; ++i) {
            hp->injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, pt);
            hp->injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, pt);
        }
        hp->dispatchPending();
        hp->advanceClock(1000);  // the next press starts no double click
    }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The middle of a list's row (a row's rectangle carries only its top and bottom).
    static POINT rowCentre(VXListView& list, int32_t row) {
        RECT r{};
        list.getRowRect(row, r);
        const RECT area = list.getRowsRect();
        return {(area.left + area.right) / 2, (r.top + r.bottom) / 2};
    }
    // Ends an inline editor as Enter does.
    static void enter(VXEditPop<VXEdit>& editor, const std::wstring& text) {
        editor.setText(text);
        editor.onKeyboard(WndMsg::KeyDown, VK_RETURN, nullptr);
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> ui;
    std::shared_ptr<Account> login;
    AccountRef zhang, li;
    AccGroupRef group1;
    ArbDPosInfoRef spread;
};

}  // namespace vxtest
