// The screen lock headless: what it hides and brings back (maximised, normal,
// minimised and hidden windows), the password check against the login
// account, the close box that leaves it shown, and the refusal without a
// login account.

#include "Halvane/Frame/DlgLock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

class DlgLockTest : public vxtest::UIFixture {
protected:
    void SetUp() override { MainThemes::load(theme, "/nonexistent/Themes.json"); }
    void TearDown() override {
        lock.reset();
        for (auto& w : wnds) w->destroyWnd();
        wnds.clear();
        hp->dispatchPending();
        mgr.clear();
        MainThemes::release(theme);
        UIFixture::TearDown();
    }

    void login(const char* password) {
        auto acc = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", password);
        mgr.addAcc(acc, nullptr);
        mgr.setLoginAcc(acc);
    }
    // A top-level window shown with the command.
    HWND window(int cmd) {
        wnds.push_back(std::make_unique<VXWnd>(L"w" + std::to_wstring(wnds.size()), 1u, nullptr));
        VXWnd& w = *wnds.back();
        w.show(nullptr, RECT{10, 10, 310, 210}, 0);
        hp->showWindow(w.getHWND(), cmd);
        hp->dispatchPending();
        return w.getHWND();
    }
    // Runs the action; the texts of the boxes it raises, each closed. A thread
    // hands the check to the UI thread until the action returns (bounded).
    std::vector<std::string> boxes(const std::function<void()>& action) {
        std::vector<std::string> seen;
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            for (int i = 0; i < 2000 && !stop.load(); ++i) {
                app->uiThread().post([&] {
                    // The lock window stays top-most: the box is found among all windows.
                    for (VXWnd* w : app->uiThread().wnds()) {
                        auto* box = w && w->getHWND() ? dynamic_cast<DlgConfirmBase*>(w->getRoot()) : nullptr;
                        if (!box || closing.count(w)) continue;
                        closing.insert(w);
                        std::wstring text;
                        if (auto* multi = dynamic_cast<DlgConfirmMultiLineBase*>(box)) {
                            for (const auto& [p, n] : multi->lines()) text.append(p, static_cast<size_t>(n));
                        } else if (auto* single = dynamic_cast<DlgConfirmSingleLineBase*>(box)) {
                            text = single->text() ? single->text() : L"";
                        }
                        seen.push_back(to_utf8String(text));
                        w->closeWnd(4);
                        return;
                    }
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        action();
        stop.store(true);
        pump.join();
        app->uiThread().clearEvents();
        hp->dispatchPending();
        closing.clear();
        return seen;
    }
    std::set<VXWnd*> closing;
    bool visible(HWND h) { return hp->isWindowVisible(h); }

    std::unique_ptr<MainThemes> theme;
    AccountMgr mgr;
    std::vector<std::unique_ptr<VXWnd>> wnds;
    std::unique_ptr<DlgLock> lock = std::make_unique<DlgLock>(mgr);
};

// Shown windows hide and come back as they were; a minimised or hidden one is
// left alone both ways. The lock window is top-most and goes at the unlock.
TEST_F(DlgLockTest, HidesShownWindowsAndRestoresThemAsTheyWere) {
    login("s3cret");
    const HWND maxed = window(SW_SHOWMAXIMIZED), normal = window(SW_SHOWNORMAL), mini = window(SW_SHOWMINIMIZED),
               hidden = window(SW_HIDE);
    RECT normalRect{};
    hp->getWindowRect(normal, &normalRect);

    ASSERT_TRUE(lock->lock(nullptr));
    EXPECT_TRUE(lock->isLocked());
    EXPECT_TRUE(DlgLock::anyLocked());
    EXPECT_FALSE(visible(maxed));
    EXPECT_FALSE(visible(normal));
    EXPECT_TRUE(hp->isIconic(mini)) << "a minimised window is not touched";
    const HWND lockWnd = lock->wnd().getHWND();
    ASSERT_TRUE(lockWnd && visible(lockWnd));
    EXPECT_TRUE(hp->isTopmost(lockWnd));
    EXPECT_EQ(hp->getWindowText(lockWnd), L"解锁软件");

    EXPECT_TRUE(lock->tryUnlock(L"s3cret"));
    hp->dispatchPending();
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(DlgLock::anyLocked());
    EXPECT_TRUE(visible(maxed) && hp->isZoomed(maxed)) << "maximised comes back maximised";
    EXPECT_TRUE(visible(normal) && !hp->isZoomed(normal));
    RECT after{};
    hp->getWindowRect(normal, &after);
    EXPECT_EQ(after.left, normalRect.left);
    EXPECT_EQ(after.right, normalRect.right);
    EXPECT_TRUE(hp->isIconic(mini));
    EXPECT_FALSE(visible(hidden)) << "a hidden window stays hidden";
    EXPECT_FALSE(hp->isWindow(lockWnd)) << "the lock window is destroyed";
}

// Enter in the password edit unlocks as "解锁" does; a wrong one keeps the lock.
TEST_F(DlgLockTest, EnterUnlocks) {
    login("pw");
    const HWND w = window(SW_SHOWNORMAL);
    ASSERT_TRUE(lock->lock(nullptr));
    lock->edit().setFocus();
    lock->edit().setText(L"px");
    EXPECT_EQ(boxes([&] { lock->wnd().onKeyboard(WndMsg::KeyDown, VK_RETURN, nullptr); }),
              std::vector<std::string>{"密码错误"});
    EXPECT_TRUE(lock->isLocked());
    lock->edit().setText(L"pw");
    lock->wnd().onKeyboard(WndMsg::KeyDown, VK_RETURN, nullptr);
    hp->dispatchPending();
    EXPECT_FALSE(lock->isLocked());
    EXPECT_TRUE(visible(w));
}

// The stored password unlocks, an empty one included; between locks the
// edit starts empty.
TEST_F(DlgLockTest, TheStoredPasswordUnlocks) {
    for (const char* stored : {"Abc123", ""}) {
        SCOPED_TRACE(stored);
        mgr.clear();
        login(stored);
        const HWND w = window(SW_SHOWNORMAL);
        ASSERT_TRUE(lock->lock(nullptr));
        EXPECT_FALSE(visible(w));
        EXPECT_TRUE(lock->edit().getText().empty());
        lock->edit().setText(to_wide(stored));
        lock->unlockButton().onClicked();
        hp->dispatchPending();
        EXPECT_FALSE(lock->isLocked());
        EXPECT_TRUE(visible(w));
        EXPECT_TRUE(lock->edit().getText().empty());
    }
}

// Anything but the exact password keeps the lock with "密码错误" and an
// empty edit: another case, a prefix, a longer text, an empty text, and a
// blank against an empty stored password.
TEST_F(DlgLockTest, WrongPasswordsKeepTheLock) {
    struct Case {
        const char* stored;
        std::vector<std::wstring> wrong;
    } cases[] = {
        {"Abc123", {L"abc123", L"Abc12", L"Abc1234", L""}},
        {"", {L" "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        mgr.clear();
        login(c.stored);
        const HWND w = window(SW_SHOWNORMAL);
        ASSERT_TRUE(lock->lock(nullptr));
        for (const std::wstring& typed : c.wrong) {
            lock->edit().setText(typed);
            EXPECT_EQ(boxes([&] { lock->unlockButton().onClicked(); }), std::vector<std::string>{"密码错误"});
            EXPECT_TRUE(lock->isLocked());
            EXPECT_TRUE(lock->edit().getText().empty());
            EXPECT_FALSE(visible(w));
        }
        ASSERT_TRUE(lock->tryUnlock(to_wide(c.stored)));
        hp->dispatchPending();
    }
}

// Without a login account no password could ever unlock: the lock is refused
// with a box and nothing is hidden.
TEST_F(DlgLockTest, RefusedWithoutALoginAccount) {
    const HWND w = window(SW_SHOWNORMAL);
    bool locked = true;
    EXPECT_EQ(boxes([&] { locked = lock->lock(nullptr); }), std::vector<std::string>{"没有登录账号，无法锁定"});
    EXPECT_FALSE(locked);
    EXPECT_FALSE(lock->isLocked());
    EXPECT_TRUE(visible(w));
}

// The close box leaves the lock window shown (minimised, with no task bar,
// nothing of the program could be reached again) and keeps the lock; the next
// lock after an unlock makes the window anew with an empty edit.
TEST_F(DlgLockTest, CloseKeepsTheLockShownAndTheNextLockStartsEmpty) {
    login("pw");
    window(SW_SHOWNORMAL);
    ASSERT_TRUE(lock->lock(nullptr));
    const HWND first = lock->wnd().getHWND();
    lock->edit().setText(L"p");
    hp->sendMessage(first, WM_CLOSE, 0, 0);
    hp->dispatchPending();
    EXPECT_TRUE(hp->isWindow(first));
    EXPECT_FALSE(hp->isIconic(first));
    EXPECT_TRUE(visible(first));
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(lock->edit().getText(), L"p");

    lock->edit().setText(L"pw");
    ASSERT_TRUE(lock->tryUnlock(lock->edit().getText()));
    hp->dispatchPending();
    ASSERT_TRUE(lock->lock(nullptr));
    EXPECT_NE(lock->wnd().getHWND(), nullptr);
    EXPECT_TRUE(visible(lock->wnd().getHWND()));
    EXPECT_TRUE(lock->edit().getText().empty());
    lock->tryUnlock(L"pw");
    hp->dispatchPending();
}

}  // namespace
