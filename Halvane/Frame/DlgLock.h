#pragma once
// The screen lock: every shown window of the program is hidden and one small
// top-most window asks for the trading password of the login account; only that
// password shows the windows again, each as it was (maximised or normal).
// Windows minimised or hidden at lock time are not touched. The lock window's
// close box only minimises it. While locked, keyboard order entry stays stopped
// and error pop-ups wait (WndPopError asks isLocked). UI thread only.
//
// The view lives for the rest of the process once made; its window is destroyed
// at each unlock and made anew at the next lock.

#include <string>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountMgr;

class DlgLockView : public VXUIBase, public VXButtonView::INotify {
public:
    // 96-DPI units.
    static constexpr int kWidth = 388, kHeight = 80, kMargin = 8, kRow = 26, kButtonW = 80;

    explicit DlgLockView(AccountMgr& accounts);

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    // "解锁": the password check.
    void onButtonClicked(VXButtonView* button) override;

    VXEditPassword& edit() { return m_edit; }
    VXButtonView& unlockButton() { return m_unlock; }
    virtual bool tryUnlock(const std::wstring& typed) = 0;

protected:
    AccountMgr& m_accounts;

private:
    VXLabelConstT<L"交易密码", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_label;
    VXUIBaseFrame<VXEditPassword> m_edit{nullptr, nullptr};
    VXButtonConstT<L"解锁", ButtonBorderRadiusView> m_unlock{nullptr, this};
};

// Its close request is refused and the window stays shown: minimised, with no
// task bar, neither it nor any hidden window of the program could be reached
// again while orders keep running. Enter presses "解锁".
class DlgLockWnd : public VXWnd {
public:
    // Captioned, with the close box only.
    DlgLockWnd();
    bool onClose() override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
};

class DlgLock : public VXWndUIBase<DlgLockView, DlgLockWnd> {
public:
    static constexpr const wchar_t* kTitle = L"解锁软件";
    static constexpr const wchar_t* kWrongPassword = L"密码错误";
    // Without a login account there is no password that could unlock.
    static constexpr const wchar_t* kNoLoginAccount = L"没有登录账号，无法锁定";

    // The process's lock over the process's accounts, made on first use.
    static DlgLock& getInstance();
    explicit DlgLock(AccountMgr& accounts);
    ~DlgLock() override;

    // Stops keyboard order entry, hides the shown windows and shows the lock
    // window. Refused with an error box over `owner` when there is no login
    // account; nothing happens while already locked. True when locked now.
    bool lock(VXWnd* owner);
    bool isLocked() const { return m_locked; }
    // Whether any lock of the process holds the screen now.
    static bool anyLocked();
    // Runs after every unlock, once the windows are back (the main window's
    // kept error pop-up); null for none.
    static void setUnlockedHook(void (*hook)());

    // The typed text against the login account's password: equal shows the
    // windows again; different shows "密码错误". True when unlocked.
    bool tryUnlock(const std::wstring& typed) override;

private:
    // The login account's stored password as wide text; false without a login account.
    bool loginPassword(std::wstring& out) const;
    void restoreWindows();

    bool m_locked = false;
};
