/*
 * Hides the program's windows behind a password prompt and brings them back. lock records the
 * visible windows in the UI thread's hidden list, hides them and shows the prompt. The button or
 * Enter leads through onButtonClicked to tryUnlock, which compares the text with the login
 * account's password and, on a match, calls restoreWindows to empty that list. m_locked and the
 * process-wide count must change together, since anyLocked and the unlock hook rely on the count.
 */
#include "Halvane/Frame/DlgLock.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Include/SecretChars.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"

namespace {
namespace lockwnd {
int g_locked = 0;  // locks holding the screen (one in the program; tests make their own)
void (*g_unlocked)() = nullptr;

int scaled(int units, float scale) { return static_cast<int>(units * scale); }
}  // namespace lockwnd
}  // namespace

DlgLockView::DlgLockView(AccountMgr& accounts) : m_accounts(accounts) {
    addChild(&m_label);
    addChild(&m_edit);
    addChild(&m_unlock);
    if (VXUITheme* theme = getCurrentTheme()) {
        // The window has nothing else behind the views: without its panel
        // colour the lock shows black.
        setStyle(&theme->dialogPanel);
        m_edit.setStyle(&theme->dialogPanel);
        // Enter presses it: framed as the boxes' default button, not drawn as bare text.
        m_unlock.setButtonStyle(&theme->primaryButton);
    }
}

SIZE DlgLockView::getSize(int32_t, int32_t) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    return SIZE{lockwnd::scaled(kWidth, sx), lockwnd::scaled(kHeight, sy)};
}

// Label and edit share the first row, the button sits at the right below. At 388 by 80 and scale 1
// the button spans 300 to 380 across and 42 to 68 down.
void DlgLockView::onSize() {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    const RECT r = getRect();
    const int m = lockwnd::scaled(kMargin, sx), row = lockwnd::scaled(kRow, sy);
    const int left = r.left + m, top = r.top + m, right = r.right - m;
    const int labelRight = left + m_label.getSize(0, row).cx;
    m_label.setRect(RECT{left, top, labelRight, top + row});
    m_edit.setRect(RECT{labelRight + m, top, right, top + row});
    const int buttonTop = top + row + m;
    m_unlock.setRect(RECT{right - lockwnd::scaled(kButtonW, sx), buttonTop, right, buttonTop + row});
}

void DlgLockView::onButtonClicked(VXButtonView* button) {
    if (button != &m_unlock) return;
    tryUnlock(m_edit.getText());
}

DlgLockWnd::DlgLockWnd() {
    m_style = VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing;
}

bool DlgLockWnd::onClose() { return false; }

void DlgLockWnd::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    auto* view = dynamic_cast<DlgLockView*>(getRoot());
    // With the focus on the button itself, Enter takes the normal path through VXWnd instead of
    // being turned into a click here.
    if (code == WndMsg::KeyDown && key == VK_RETURN && view && getFocusView() != &view->unlockButton()) {
        view->unlockButton().onClicked();
        return;
    }
    VXWnd::onKeyboard(code, key, info);
}

DlgLock& DlgLock::getInstance() {
    // Kept for the process: the hidden windows come back through it.
    static DlgLock* lock = new DlgLock(AccountMgr::getInstance());
    return *lock;
}

DlgLock::DlgLock(AccountMgr& accounts) : VXWndUIBase(accounts) {
    wnd().setTitle(kTitle);
}

DlgLock::~DlgLock() {
    // A lock destroyed while locked gives its count back, or anyLocked would stay true.
    if (m_locked) --lockwnd::g_locked;
}

bool DlgLock::anyLocked() { return lockwnd::g_locked > 0; }

void DlgLock::setUnlockedHook(void (*hook)()) { lockwnd::g_unlocked = hook; }

bool DlgLock::lock(VXWnd* owner) {
    if (m_locked) return true;
    // Checked before anything is stopped or hidden, so this refusal leaves the program as it was.
    if (!m_accounts.getLoginAccRef()) {
        showError(owner, kNoLoginAccount);
        return false;
    }
    // No key may send an order while nobody watches the screen.
    TradeKeyboard::getInstance().stop(nullptr);
    VXAppBase* app = VXAppBase::getApp();
    if (!app) {
        VX_ASSERT_FAIL();
        return false;
    }
    UIPlatform& p = UIPlatform::get();
    UIThread& ui = app->uiThread();
    for (VXWnd* w : ui.wnds()) {
        const HWND h = w ? w->getHWND() : nullptr;
        // Windows skipped here are not recorded, so unlocking does not show a window that was
        // hidden or minimised before.
        if (!h || w == &wnd() || !p.isWindowVisible(h) || p.isIconic(h)) continue;
        // The maximised state is read before hiding; restoreWindows picks its show code from it.
        ui.hiddenWnds().push_back(UIThread::HiddenWnd{w, static_cast<uint8_t>(p.isZoomed(h)), 0});
        p.showWindow(h, SW_HIDE);
    }
    m_locked = true;
    ++lockwnd::g_locked;
    edit().clear();
    // Without a handle, as at the first lock, the window must be created before it can be shown
    // and the edit focused.
    if (!wnd().getHWND()) wnd().createDefault(nullptr);
    wnd().show(0x20u);  // normal, top-most
    edit().setFocus();
    return true;
}

bool DlgLock::loginPassword(std::wstring& out) const {
    const AccountRef account = m_accounts.getLoginAccRef();
    if (!account) return false;
    std::string narrow;
    {
        // The account's password is read under its shared lock, held just for the copy; the
        // conversion runs after release.
        std::shared_lock lock(account->passwordLock());
        SecretChars<41>::Plain plain(account->passwordUnsafe());
        narrow.assign(plain.c_str(), plain.size());
    }
    out = to_wide(narrow);
    // Clears the narrow copy before its memory is freed; unlike a plain memset, this call is not
    // optimised away.
    explicit_bzero(narrow.data(), narrow.size());
    return true;
}

bool DlgLock::tryUnlock(const std::wstring& typed) {
    std::wstring stored;
    // An account logged out or removed since the lock: nothing to compare, the
    // screen must not stay locked for good.
    const bool hasAccount = loginPassword(stored);
    const bool match = !hasAccount || stored == typed;
    // Wiped after the comparison but before the branch, so both outcomes pass through it.
    std::fill(stored.begin(), stored.end(), L'\0');
    if (!match) {
        showError(&wnd(), kWrongPassword);
        edit().clear();
        edit().setFocus();
        return false;
    }
    edit().clear();
    wnd().postClose();
    restoreWindows();
    // tryUnlock can also be called while not locked; the test keeps the count from going below
    // zero.
    if (m_locked) --lockwnd::g_locked;
    m_locked = false;
    // Runs last, with the windows back and the count lowered. If two locks hold the screen, the
    // first unlock does not call it.
    if (lockwnd::g_unlocked && !anyLocked()) lockwnd::g_unlocked();
    return true;
}

void DlgLock::restoreWindows() {
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return;
    UIThread& ui = app->uiThread();
    const std::vector<VXWnd*> alive = ui.wnds();
    std::vector<UIThread::HiddenWnd> hidden;
    // The swap empties the shared list first, so a window is restored once and the loop walks a
    // private copy.
    hidden.swap(ui.hiddenWnds());
    // A recorded pointer may be stale, so it is looked up among the living windows before its
    // handle is read.
    for (const UIThread::HiddenWnd& h : hidden) {
        // A window destroyed while locked (a dock window closed by a message) is gone.
        if (std::find(alive.begin(), alive.end(), h.wnd) == alive.end() || !h.wnd->getHWND()) continue;
        h.wnd->show(h.wasMaximized ? 1u : 0u);
    }
}
