/*
 * Links open pop-ups into an owner and child chain and keeps its root registered with the
 * application as the current pop-up. Showing a root registers it when no other is current; hiding,
 * destroying or deleting it clears that entry. Closing is posted as WM_VX_CLOSE, so a native
 * window goes when its message is handled, and onDestroy then drops the links.
 */
#include "VXCtrl/VXPopWnd.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"

VXPopWnd::~VXPopWnd() {
    unlink();
    if (VXAppBase::getPopWnd() == this) VXAppBase::setPopWnd(nullptr);
}

void VXPopWnd::unlink() {
    // A child closed on its own (Escape) must not leave its owner pointing at it, nor
    // a closed owner its child.
    if (m_ownerPop && m_ownerPop->m_childPop == this) m_ownerPop->m_childPop = nullptr;
    if (m_childPop && m_childPop->m_ownerPop == this) m_childPop->m_ownerPop = nullptr;
    m_ownerPop = m_childPop = nullptr;
}

VXPopWnd* VXPopWnd::rootPop() {
    VXPopWnd* p = this;
    while (p->m_ownerPop) p = p->m_ownerPop;
    return p;
}

void VXPopWnd::clearCurrentIfRoot() {
    // A child has an owner and is never the registered one, so its closing leaves the root
    // current.
    if (!m_ownerPop && VXAppBase::getPopWnd() == this) VXAppBase::setPopWnd(nullptr);
}

bool VXPopWnd::handleWndProc(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    switch (msg) {
        case WM_ACTIVATE:
            VX_ASSERT_FAIL();  // a pop-up is never activated
            return false;
        case WM_SHOWWINDOW:
            onShowWnd(wParam != 0);
            return false;
        case WM_MOUSEACTIVATE:
            if (result) *result = MA_NOACTIVATE;
            return true;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && m_hwnd) UIPlatform::get().postMessage(m_hwnd, WM_VX_CLOSE, 0, 0);
            return false;
        case WM_VX_CLOSE:
            destroyWnd();
            if (result) *result = 0;
            return true;
        default:
            return false;
    }
}

void VXPopWnd::onDestroy() {
    VXWnd::onDestroy();
    m_shown = false;
    // The root test reads m_ownerPop, so it runs before unlink clears that link.
    clearCurrentIfRoot();
    unlink();
}

void VXPopWnd::onShowWnd(bool shown) {
    if (shown == m_shown) return;  // told by the show call and by WM_SHOWWINDOW
    m_shown = shown;
    VXWnd* current = VXAppBase::getPopWnd();
    if (shown) {
        if (!current) VXAppBase::setPopWnd(this);
        else if (current != rootPop()) VX_ASSERT_FAIL();
    } else {
        clearCurrentIfRoot();
    }
}

void VXPopWnd::postClose() {
    // The deepest child posts first, so its close message is queued ahead of its owner's.
    if (m_childPop) m_childPop->postClose();
    VXWnd::postClose();
}

void VXPopWnd::setOwnerWnd(const RECT& anchor, VXPopWnd* owner) {
    if (owner) {
        m_ownerPop = owner;
        owner->m_childPop = this;
        takeDpiOf(owner);
    }
    if (!m_root) {
        VX_ASSERT_FAIL();
        return;
    }
    // Zeros leave both dimensions to the root view; the base getSize answers with its current
    // rect.
    SIZE size = m_root->getSize(0, 0);
    // The anchor's top right corner picks the monitor, since the right side is tried first.
    RECT area = UIPlatform::get().monitorFromPoint({anchor.right, anchor.top}).rcWork;
    show(PopPlacement::beside(anchor, size, area));
}

void VXPopWnd::closeRootPop(VXPopWnd* pop) {
    if (!pop) {
        VX_ASSERT_FAIL();
        return;
    }
    pop->rootPop()->postClose();
}

RECT VXPopWnd::calcPopRectInMonitor(POINT pt, const RECT& anchor, SIZE size) {
    return PopPlacement::atPoint(pt, anchor, size, UIPlatform::get().monitorFromPoint(pt).rcWork);
}
