#pragma once
// Modal windows. doModal runs a nested message loop until the window is closed with a
// result, every ancestor window disabled meanwhile; queued UI events keep running by
// the main loop's rules. VXWndConfirm is the dialog window centred on its owner.

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

class VXButtonView;

// A window that belongs to an owner: created as the owner's child, centred on it (or on
// the desktop without one); Escape closes it with 4, and Enter presses its default
// button when it has one (a focused button takes its own Enter).
class VXWndConfirm : public VXWnd {
public:
    VXWndConfirm(VXWnd* owner, const std::wstring& title, uint32_t style, VXUIBase* root)
        : VXWnd(title, style, root), m_owner(owner) {}

    bool create() override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    VXWnd* owner() const { return m_owner; }
    // The button Enter presses; a view of this window that outlives it, or null.
    void setDefaultButton(VXButtonView* button) { m_default = button; }

private:
    VXWnd* m_owner;  // not owned; outlives the dialog
    VXButtonView* m_default = nullptr;
};

// Result codes of the message boxes.
namespace DlgResult {
constexpr int None = 1, Yes = 2, No3 = 3, Dismiss = 4;
}

template <class Base>
class VXDlgWndModal : public Base {
public:
    using Base::Base;

    int doModal() override;
    bool onClose() override {
        this->closeWnd(DlgResult::Dismiss);
        return false;
    }
    void onDestroy() override {
        enableAncestors(true);
        Base::onDestroy();
        m_running = false;
    }
    void onUIDestroy() override {
        if (m_result == DlgResult::None) {
            VXLOG_WARN("a modal window was destroyed without a result");
            VX_ASSERT_FAIL();
        }
        if (VXUIBase* root = this->getRoot()) root->onWndClosed(m_result);
    }
    void closeWnd(int result) override {
        m_result = result;
        m_closed = true;
        m_forwardChars = false;
        enableAncestors(true);
        // Destroyed when the message is handled, never inside the handler that closed.
        if (this->getHWND()) UIPlatform::get().postMessage(this->getHWND(), WM_VX_CLOSE, 0, 0);
    }

    // Keys that reach a closed window before it is gone were typed for the window that
    // takes the keyboard next, its owner (they arrive together with the key that closed
    // it): they go there, in their order. The closing key's own character stays here.
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        UIThread* thread = this->getUIThread();
        HWND owner = this->getHWND() ? UIPlatform::get().getParent(this->getHWND()) : nullptr;
        VXWnd* next = m_closed && thread && owner ? thread->findWnd(owner) : nullptr;
        if (!next) return Base::onKeyboard(code, key, info);
        if (code == WndMsg::KeyDown) m_forwardChars = true;
        if (code == WndMsg::Char && !m_forwardChars) return;
        next->onKeyboard(code, key, info);
    }

    // Shows the window, runs its loop and destroys it: its result (1 when it
    // could not be shown).
    int showModal() {
        if (!this->show(0)) return DlgResult::None;
        const int result = doModal();
        this->destroyWnd();
        return result;
    }

    int getResult() const { return m_result; }
    bool isRunning() const { return m_running; }

private:
    void enableAncestors(bool enable) {
        UIPlatform& p = UIPlatform::get();
        if (!this->getHWND()) return;
        for (HWND h = p.getParent(this->getHWND()); h; h = p.getParent(h)) p.enableWindow(h, enable);
    }

    bool m_running = false;
    bool m_closed = false;  // closed with a result, not yet destroyed
    bool m_forwardChars = false;  // a key went down after the close
    int m_result = DlgResult::None;
};

template <class Base>
int VXDlgWndModal<Base>::doModal() {
    UIThread* thread = this->getUIThread();
    if (!thread || !this->getHWND()) {
        VX_ASSERT_FAIL();
        return DlgResult::None;
    }
    m_result = DlgResult::None;
    m_closed = false;
    enableAncestors(false);
    m_running = true;
    UIPlatform& p = UIPlatform::get();
    MSG msg;
    for (;;) {
        while (thread->hasPendingEvents() && !p.peekMessage(&msg, false)) thread->processEvents();
        if (!m_running) return m_result;
        if (!p.getMessage(&msg)) {
            // The quit belongs to the outer loop too: keep its code and post it again,
            // or the program would never end.
            const int code = static_cast<int>(msg.wParam);
            thread->setExitCode(code);
            p.postQuitMessage(code);
            return m_result;
        }
        p.dispatchMessage(msg);
    }
}

// A dialog: its body view (the window's root) and its modal window in one object. The
// window is destroyed before the body.
template <class Body, class Wnd>
class VXDlgModalT {
public:
    template <class... BodyArgs>
    VXDlgModalT(VXWnd* owner, const std::wstring& title, uint32_t style, BodyArgs&&... args)
        : body(std::forward<BodyArgs>(args)...), wnd(owner, title, style, &body) {}

    Body body;
    Wnd wnd;
};
