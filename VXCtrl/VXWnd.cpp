/*
 * Ties one native window to one tree of views. _createWnd turns style bits into native ones, and
 * the handlers then pass size, mouse, key, timer and paint events to the root view or to the view
 * that holds capture or focus. Painting goes into a cached buffer that is copied to the screen.
 * Root, focus, capture and timer entries are bare view pointers, so a view must be reported to
 * onUIBaseRemoved before it goes. The timer maps have a lock of their own.
 */
#include "VXCtrl/VXWnd.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/WndOpeningSize.h"
#include "VXUtility/Json/Json.h"

namespace {
constexpr int kFirstTimerId = 100;
constexpr SIZE kDefaultSize{800, 600};
constexpr size_t kMaxSavedTitle = 63;

// A missing or non-integer value reads as 0.
int32_t layoutInt(const JObj& obj, const char* key) {
    JValue v = obj.get(key);
    return v.isInt() ? v.toInt() : 0;
}

// Halves are integer divisions and nothing is clamped to the area. A size of 801 by 600 in {0, 0,
// 1920, 1080} gives {560, 240, 1361, 840}.
RECT centredOn(const RECT& area, SIZE size) {
    int32_t cx = area.left + rectWidth(area) / 2, cy = area.top + rectHeight(area) / 2;
    int32_t left = cx - size.cx / 2, top = cy - size.cy / 2;
    return {left, top, left + size.cx, top + size.cy};
}

void notifyCreated(VXUIBase* view) {
    view->onWndCreated();
    for (VXUIBase* c = view->firstChild(); c; c = c->nextSibling()) notifyCreated(c);
}

void notifyThreadChanged(VXUIBase* view, uint32_t oldId) {
    view->onUIThreadChanged(oldId);
    for (VXUIBase* c = view->firstChild(); c; c = c->nextSibling()) notifyThreadChanged(c, oldId);
}
}  // namespace

VXWnd::VXWnd(VXUIBase* root) {
    if (root) setRoot(root);
}

VXWnd::VXWnd(const std::wstring& title) : m_title(title) {}

VXWnd::VXWnd(const std::wstring& title, VXUIBase* root) : m_title(title) {
    if (root) setRoot(root);
}

VXWnd::VXWnd(const std::wstring& title, uint32_t style, VXUIBase* root) : m_title(title), m_style(style) {
    if (root) setRoot(root);
}

VXWnd::VXWnd(const JObj& layout) {
    int32_t x = layoutInt(layout, "Pos.x"), y = layoutInt(layout, "Pos.y");
    m_restoredRect = {x, y, x + layoutInt(layout, "Size.w"), y + layoutInt(layout, "Size.h")};
    if (isRectEmpty(m_restoredRect)) {
        // No size at all is a layout that never had one (a fresh or a
        // maximised-only layout): the default size. A size given but empty
        // is a damaged layout.
        if (layout.get("Size.w").isInt() || layout.get("Size.h").isInt()) VX_ASSERT_FAIL();
        m_restoredRect = {0, 0, kDefaultSize.cx, kDefaultSize.cy};
    }
}

VXWnd::~VXWnd() {
    // Only the VXWnd part of the object is left here, so virtual methods reached from this call
    // are VXWnd's own and not a derived class's.
    if (m_hwnd) UIPlatform::get().destroyWindow(m_hwnd);
    {
        std::lock_guard lock(m_timerLock);
        m_timersById.clear();
        m_timersByView.clear();
    }
    if (VXUIBase* root = m_root) {
        // With m_root cleared and the window pointers detached, the root's destructor finds no
        // window and does not call back into this one.
        m_root = nullptr;
        root->detachWnd();
        root->releaseLife();
    }
    m_cache.release();
}

// ---------------------------------------------------------------------------------------
// Virtual operations

void VXWnd::saveLayout(JObjMut& obj) {
    UIPlatform& p = UIPlatform::get();
    std::wstring title = m_hwnd ? p.getWindowText(m_hwnd) : m_title;
    // Longer titles are cut in the layout; the window keeps its full title.
    obj.add("Title", std::wstring_view(title).substr(0, kMaxSavedTitle));
    RECT rect = m_restoredRect;
    // A window maximised or minimised before it ever moved has saved no restored rect
    // of its own; the system's normal position is the same rect.
    if (m_hwnd && p.isZoomed(m_hwnd)) {
        obj.addBool("isMin", false);
        obj.addBool("isMax", true);
        if (isRectEmpty(rect)) p.getRestoredRect(m_hwnd, &rect);
    } else if (m_hwnd && p.isIconic(m_hwnd)) {
        obj.addBool("isMin", true);
        obj.addBool("isMax", false);
        if (isRectEmpty(rect)) p.getRestoredRect(m_hwnd, &rect);
    } else {
        obj.addBool("isMax", false);
        obj.addBool("isMin", false);
        // A window in its normal state is saved where it stands now, not at the last recorded
        // rect.
        if (m_hwnd) p.getWindowRect(m_hwnd, &rect);
    }
    if (isRectEmpty(rect)) {
        VX_ASSERT_FAIL();
        rect = {0, 0, kDefaultSize.cx, kDefaultSize.cy};
    }
    obj.addInt("Pos.x", rect.left);
    obj.addInt("Pos.y", rect.top);
    obj.addInt("Size.w", rectWidth(rect));
    obj.addInt("Size.h", rectHeight(rect));
}

bool VXWnd::handleWndProc(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg == WM_SHOWWINDOW) {
        onShowWnd(wParam != 0);
        return false;
    }
    // postClose posts this message, so the window is destroyed here and not inside the call that
    // asked for the close.
    if (msg == WM_VX_CLOSE) {
        destroyWnd();
        if (result) *result = 0;
        return true;
    }
    return false;
}

bool VXWnd::create() {
    // The empty rect makes _createWnd choose size and place, and show state 0 leaves the window
    // hidden.
    RECT rect{};
    return _createWnd(nullptr, rect, m_style, 0);
}

int VXWnd::doModal() {
    VX_ASSERT_FAIL();
    return 1;
}

SIZE VXWnd::getInitSize() {
    SIZE s = m_root ? m_root->getSize(0, 0) : kDefaultSize;
    // Each dimension falls back on its own: a root of 300 by 0 opens at 300 by 600.
    if (s.cx <= 0) s.cx = kDefaultSize.cx;
    if (s.cy <= 0) s.cy = kDefaultSize.cy;
    return s;
}

void VXWnd::onNCMouse(UINT msg, POINT) {
    // A press on the frame hits no view, so the focused view is asked with a null target.
    if ((msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONDBLCLK) && m_focusView &&
        m_focusView->shouldKillFocus(nullptr, WndMsg::LButtonDown)) {
        VXUIBase* focus = m_focusView;
        focus->onKillFocus();
        m_focusView = nullptr;
    }
}

void VXWnd::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (VXUIBase* cap = m_captureView) {
        // The capture ends first, so the view gets CaptureChanged before the button-up itself.
        if (code == WndMsg::LButtonUp) releaseCapture(cap);
        cap->handleMouse(code, pt, info);
        return;
    }
    VXUIBase* target = m_root && m_root->ptInRect(pt) ? m_root->findMouse(pt) : nullptr;
    // Set before the press is delivered, so the view's handler may already release it.
    if (target && code == WndMsg::LButtonDown && target->wantsCapture()) setCapture(target);
    // Noted before the focus hooks run, so _enterMouse can tell whether they changed the hover
    // view.
    VXUIBase* hoverBefore = VXAppBase::getHoverView();
    // The button test is a range over WndMsg, so any code between its two ends counts as a press.
    // The focus is cleared here before the target's handleMouse may call setFocus, which then
    // finds no old view and does not run onKillFocus a second time.
    if (m_focusView && m_focusView != target && code >= WndMsg::LButtonDown &&
        code <= WndMsg::RButtonDblClk && m_focusView->shouldKillFocus(target, code)) {
        VXUIBase* focus = m_focusView;
        focus->onKillFocus();
        m_focusView = nullptr;
    }
    _enterMouse(target, pt, info, hoverBefore);
    if (target) target->handleMouse(code, pt, info);
}

// The hover view is shared by the application, so the view being left may belong to another
// window. It gets MouseLeave while it is still the hover view; the target gets MouseEnter once it
// has become it.
void VXWnd::_enterMouse(VXUIBase* target, POINT pt, MouseInfo* info, VXUIBase* hoverBefore) {
    VXUIBase* hover = VXAppBase::getHoverView();
    if (hover == target) return;
    // A view hidden or removed while focus moved changed the hover view meanwhile.
    if (hover != hoverBefore) VX_ASSERT_FAIL();
    if (hover) hover->handleMouse(WndMsg::MouseLeave, pt, info);
    VXAppBase::setHoverView(target);
    if (target) target->handleMouse(WndMsg::MouseEnter, pt, info);
}

void VXWnd::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    // Without a focused view the root gets the keys. A disabled target swallows them, and they do
    // not pass on to its parent.
    VXUIBase* target = m_focusView ? m_focusView : m_root;
    if (!target || target->isDisabled()) return;
    target->onKeyboard(code, key, info);
}

void VXWnd::onSize(const RECT& client) {
    if (!m_root) return;
    int32_t w = rectWidth(client), h = rectHeight(client);
    // An empty client area, as in a minimised window, leaves the buffer at its last size, while
    // the root still gets the empty rect.
    if (w > 0 && h > 0) m_cache.resize(w, h);
    m_root->setRect({0, 0, w, h});
}

void VXWnd::onPaint(HDC hdc, const RECT& paint) {
    // onDestroy releases the buffer and an empty size never makes one, so it may have to be made
    // here from the client area.
    if (!m_cache.hasDC()) {
        RECT client{};
        UIPlatform::get().getClientRect(m_hwnd, &client);
        createDC({rectWidth(client), rectHeight(client)});
        if (!m_cache.hasDC()) return;
    }
    draw(m_cache, paint);
    // One copy of the whole buffer; the screen context is clipped to the invalid area.
    cairo_save(hdc);
    // SOURCE replaces the target pixels, alpha included, instead of blending over what was there.
    cairo_set_operator(hdc, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(hdc, m_cache.surface(), 0, 0);
    cairo_paint(hdc);
    cairo_restore(hdc);
}

void VXWnd::draw(VXDC& dc, const RECT& paint) {
    // Cairo draws text without a background, so a paint pass needs no set-up.
    VXUITheme* theme = getCurrentTheme();
    const VXFontRes* old = dc.selectFont(theme ? theme->textFont.getFont(m_dpiX) : nullptr);
    if (m_root) m_root->paint(dc, paint);
    // The views leave their own clip behind, so it is lifted once the tree is painted.
    dc.resetClip();
    dc.selectFont(old);
}

void VXWnd::onDestroy() {
    if (!m_uiThread || !m_hwnd) VX_ASSERT_FAIL();
    // The root hears of the close while m_hwnd is still set. Below, only the native side is reset:
    // root, title and timer entries stay, so the same object can create a window again.
    onUIDestroy();
    setDpi(96);
    m_cache.release();
    m_hwnd = nullptr;
    m_tracking = 0;
}

void VXWnd::onUIDestroy() {
    if (m_root) m_root->onWndClosed(0);
}

void VXWnd::onSetFocus() {
    if (m_focusView) m_focusView->onSetFocus();
}

void VXWnd::onKillFocus() {
    if (m_focusView) m_focusView->onKillFocus();
}

void VXWnd::onTimer(int wndTimerId) {
    std::pair<VXUIBase*, int> target;
    {
        std::lock_guard lock(m_timerLock);
        auto it = m_timersById.find(wndTimerId);
        if (it == m_timersById.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        // Copied out so that the lock is free during the call: the view's onTimer may call
        // setTimer or killTimer, which take the same lock.
        target = it->second;
    }
    target.first->onTimer(target.second);
}

void VXWnd::closeWnd(int) { VX_ASSERT_FAIL(); }

void VXWnd::postClose() {
    if (m_hwnd) UIPlatform::get().postMessage(m_hwnd, WM_VX_CLOSE, 0, 0);
}

void VXWnd::destroyWnd() {
    if (m_hwnd) UIPlatform::get().destroyWindow(m_hwnd);
}

void VXWnd::onCreate() { setDpi(UIPlatform::get().getDpiForWindow(m_hwnd)); }

void VXWnd::onCreated() {
    if (!m_root) return;
    if (m_style & VXWndStyle::NoSizing) m_root->onSize();
    // Views attached before the native window existed got no onWndCreated from assignWnd; they get
    // it here, parents before children.
    notifyCreated(m_root);
}

// ---------------------------------------------------------------------------------------
// Binding

void VXWnd::setRoot(VXUIBase* view) {
    // The old root leaves through onUIBaseRemoved and loses focus, capture and timers, but it is
    // not released. From then on this window no longer ends its life.
    if (m_root) m_root->setWnd(nullptr);
    m_root = view;
    if (!view) return;
    if (view->getParent() || view->prevSibling() || view->nextSibling()) VX_ASSERT_FAIL();
    view->setWnd(this);
    m_root = view;  // setWnd of a view moving from another window may have cleared it
    // Without a native window the view keeps its rect until onSize brings the client size.
    if (m_hwnd) {
        RECT client{};
        UIPlatform::get().getClientRect(m_hwnd, &client);
        view->setRect(client);
    }
    view->show();
}

void VXWnd::setHWND(HWND hwnd) {
    // A new handle is accepted quietly only after onDestroy has cleared the old one.
    if (m_hwnd || !hwnd) VX_ASSERT_FAIL();
    m_hwnd = hwnd;
}

void VXWnd::setUIThread(UIThread* thread) {
    if ((m_uiThread && m_uiThread != thread) || !thread || thread->getThreadID() == 0) VX_ASSERT_FAIL();
    // Read before m_uiThread changes, because the views are told the id they leave. getUIThreadID
    // asserts when there is a handle but no thread, so the thread has to be set before the handle.
    uint32_t oldId = getUIThreadID();
    m_uiThread = thread;
    if (getUIThreadID() != oldId && m_root) notifyThreadChanged(m_root, oldId);
}

uint32_t VXWnd::getUIThreadID() const {
    if (m_uiThread) return m_uiThread->getThreadID();
    if (!m_hwnd) return 0;
    VX_ASSERT_FAIL();
    // Every platform window belongs to the one UI thread.
    VXAppBase* app = VXAppBase::getApp();
    return app ? app->uiThread().getThreadID() : 0;
}

void VXWnd::onUIBaseRemoved(VXUIBase* view) {
    if (!view) {
        VX_ASSERT_FAIL();
        return;
    }
    // The whole subtree leaves: a root removed this way takes its views along without
    // telling them, so their timers are dropped here as well. Membership is a walk up
    // the parents: removal allocates nothing.
    if (m_root && m_root->isInside(view)) {
        // The root has no parent, so this branch is taken when the root itself leaves.
        VXUIBase* root = m_root;
        m_root = nullptr;
        root->detachWnd();
    }
    // Focus and capture are dropped without calling the view: this also runs from a view's
    // destructor, when its overrides are already gone.
    if (m_focusView && m_focusView->isInside(view)) m_focusView = nullptr;
    if (m_captureView && m_captureView->isInside(view)) m_captureView = nullptr;
    if (VXUIBase* hover = VXAppBase::getHoverView(); hover && hover->isInside(view))
        VXAppBase::setHoverView(nullptr);
    std::lock_guard lock(m_timerLock);
    for (auto it = m_timersById.begin(); it != m_timersById.end();) {
        if (it->second.first->isInside(view)) {
            if (m_hwnd) UIPlatform::get().killTimer(m_hwnd, static_cast<UINT_PTR>(it->first));
            // The key is read from the entry that the next line erases, so this map goes first.
            m_timersByView.erase(it->second);
            it = m_timersById.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Showing and placement

bool VXWnd::_createWnd(VXWnd* parent, RECT& rect, uint32_t style, int showState) {
    UIPlatform& p = UIPlatform::get();
    if (m_hwnd && p.isWindow(m_hwnd)) {
        VX_ASSERT_FAIL();
        return false;
    }
    VXAppBase* app = VXAppBase::getApp();
    if (!app) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The low byte picks one frame kind; the flags tested below then take native styles away or
    // add extended ones.
    uint32_t kind = style & 0xFF;
    DWORD ws = 0;
    switch (kind) {
        case VXWndStyle::FramelessPopup: ws = WS_POPUP; break;
        case VXWndStyle::Framed: ws = WS_OVERLAPPEDWINDOW | (parent ? WS_POPUP : 0); break;
        case VXWndStyle::SizingBorder: ws = WS_THICKFRAME; break;
        default: VX_ASSERT_FAIL(); break;
    }
    if (style & VXWndStyle::NoSysMenu) ws &= ~WS_SYSMENU;
    if (style & VXWndStyle::NoMaximize) ws &= ~WS_MAXIMIZEBOX;
    if (style & VXWndStyle::NoMinimize) ws &= ~WS_MINIMIZEBOX;
    if (style & VXWndStyle::NoSizing) ws &= ~WS_THICKFRAME;
    // Show state 0 creates the window hidden, 1 visible, 2 visible and maximised, 3 visible and
    // minimised.
    if (showState != 0) ws |= WS_VISIBLE;
    if (showState == 2) ws |= WS_MAXIMIZE;
    if (showState == 3) ws |= WS_MINIMIZE;
    DWORD ex = 0;
    std::wstring cls = L"VexoWnd";
    if (style & VXWndStyle::NoIcon) cls = L"VexoNoIconWnd", ex |= WS_EX_DLGMODALFRAME;
    if (style & VXWndStyle::Topmost) ex |= WS_EX_TOPMOST;

    // Set before any size is asked for, since views scale by it: the base getMinSize gives 30 at
    // 144 DPI.
    setDpi(parent ? parent->m_dpiX : p.getDpiForSystem());
    // rect belongs to the caller, so the chosen placement is handed back through it.
    if (isRectEmpty(rect))
        rect = centredOn(parent ? parent->getNormalRect() : p.primaryMonitor().rcMonitor, wndOpeningSize(*this, style));
    uint32_t dpiBefore = m_dpiX;
    app->createWnd(this, cls, rect, parent, m_title, ws, ex);
    // Success is read from the handle, which must have been set during the call above.
    if (!m_hwnd) {
        VXLOG_WARN("window could not be created");
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_dpiX != dpiBefore) VX_ASSERT_FAIL();  // the monitor's DPI differs; it is kept
    return true;
}

bool VXWnd::show(uint32_t flags) {
    if (!m_hwnd && (!create() || !m_hwnd)) {
        VX_ASSERT_FAIL();
        return false;
    }
    UIPlatform& p = UIPlatform::get();
    int cmd = SW_SHOWNORMAL;
    // The low four bits choose the show command and the higher ones add to it: 0x23 shows without
    // activating and then makes the window topmost.
    switch (flags & 0xF) {
        case 0: cmd = SW_SHOWNORMAL; break;
        case 1: cmd = SW_SHOWMAXIMIZED; break;
        case 2: cmd = SW_SHOWMINIMIZED; break;
        case 3: cmd = SW_SHOWNOACTIVATE; break;
        default: VX_ASSERT_FAIL(); break;
    }
    p.showWindow(m_hwnd, cmd);
    // Showing can run handlers that destroy the window, so the handle is tested again before each
    // further step.
    if (m_hwnd && (flags & 0x10)) p.setForegroundWindow(m_hwnd);
    if (m_hwnd && (flags & 0x20))
        p.setWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void VXWnd::show(VXWnd* parent, RECT rect, uint32_t flags) {
    UIPlatform& p = UIPlatform::get();
    if (!m_hwnd) {
        // The first show creates the window already visible. _createWnd handles an empty rect
        // itself, and the flags play no part on this path.
        _createWnd(parent, rect, m_style, 1);
        return;
    }
    if (!p.isWindow(m_hwnd)) VX_ASSERT_FAIL();
    if (isRectEmpty(rect)) {
        RECT around = p.primaryMonitor().rcMonitor;
        // Centred on the parent's window when it has one, else on the primary monitor.
        if (parent && parent->m_hwnd) p.getWindowRect(parent->m_hwnd, &around);
        rect = centredOn(around, getInitSize());
    }
    show(flags);
    setRect(rect);
}

void VXWnd::createDefault(VXWnd* parent) {
    UIPlatform& p = UIPlatform::get();
    if (!m_hwnd) {
        RECT rect{};
        _createWnd(parent, rect, m_style, 1);
        return;
    }
    RECT rect{};
    // Only the size of this rect is used below: a window in view keeps its current size, a hidden
    // or minimised one takes its initial size.
    if (p.isWindowVisible(m_hwnd) && !p.isIconic(m_hwnd)) {
        p.getWindowRect(m_hwnd, &rect);
    } else {
        SIZE s = getInitSize();
        rect = {0, 0, s.cx, s.cy};
    }
    RECT around = parent ? parent->getNormalRect() : p.monitorFromWindow(m_hwnd).rcWork;
    rect = centredOn(around, {rectWidth(rect), rectHeight(rect)});
    show(0);
    setRect(rect);
}

void VXWnd::setRect(const RECT& rect) {
    UIPlatform& p = UIPlatform::get();
    if (!p.isWindow(m_hwnd)) VX_ASSERT_FAIL();
    p.moveWindow(m_hwnd, rect.left, rect.top, rectWidth(rect), rectHeight(rect), true);
}

RECT VXWnd::getNormalRect() const {
    UIPlatform& p = UIPlatform::get();
    RECT rect{};
    // Only the minimised state is looked through; a maximised window answers with its maximised
    // rect.
    if (p.isIconic(m_hwnd)) {
        if (p.getRestoredRect(m_hwnd, &rect)) return rect;
        VX_ASSERT_FAIL();
    }
    p.getWindowRect(m_hwnd, &rect);
    return rect;
}

void VXWnd::saveRect(const WINDOWPOS* pos) {
    if (!pos) return;
    UIPlatform& p = UIPlatform::get();
    // With both flags set neither place nor size has changed, so the fields hold nothing to
    // record.
    if ((pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)) return;
    // Skipping these states keeps the last normal rect in m_restoredRect for saveLayout.
    if (p.isIconic(m_hwnd) || p.isZoomed(m_hwnd)) return;
    m_restoredRect = {pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
    if (isRectEmpty(m_restoredRect)) VX_ASSERT_FAIL();
}

void VXWnd::setDpi(uint32_t dpi) {
    m_dpiX = m_dpiY = dpi;
    // 96 DPI is scale 1, so 144 gives 1.5. Both axes share one value.
    m_scaleX = m_scaleY = static_cast<float>(dpi) / 96.0f;
}

// ---------------------------------------------------------------------------------------
// Input

void VXWnd::setCapture(VXUIBase* view) {
    UIPlatform& p = UIPlatform::get();
    // Asking again for the view that has the capture only renews the native one; no CaptureChanged
    // is sent.
    if (view == m_captureView) {
        if (m_hwnd) p.setCapture(m_hwnd);
        return;
    }
    VXUIBase* old = m_captureView;
    // Stored before the old view is told, so its handler no longer finds itself the capture view.
    m_captureView = view;
    if (old) {
        MouseInfo info;
        old->onMouse(WndMsg::CaptureChanged, {0, 0}, &info);
    }
    if (m_hwnd) p.setCapture(m_hwnd);
    if (m_uiThread) m_uiThread->_setCaptureWnd(this);
}

void VXWnd::releaseCapture(VXUIBase* view) {
    // Only the holder can release. Another view, or null, asserts while a capture is held and does
    // nothing otherwise.
    if (view && view == m_captureView) {
        // Cleared before the callback, so a handler that releases again changes nothing.
        m_captureView = nullptr;
        MouseInfo info;
        view->onMouse(WndMsg::CaptureChanged, {0, 0}, &info);
        UIPlatform::get().releaseCapture();
        if (m_uiThread) m_uiThread->_releaseCapture(this);
    } else if (m_captureView) {
        VX_ASSERT_FAIL();
    }
}

void VXWnd::disableIME() {
    // Keys then reach the views as they are typed, never composed.
    if (m_hwnd) UIPlatform::get().setImeEnabled(m_hwnd, false);
}

void VXWnd::createDC(SIZE size) {
    // Meant for the first buffer only; onSize resizes an existing one.
    if (m_cache.hasDC()) VX_ASSERT_FAIL();
    m_cache.resize(size.cx, size.cy);
}

// ---------------------------------------------------------------------------------------
// Clipboard

void VXWnd::setClipboardText(VXUIBase* view, const std::wstring& text) {
    // The view only gates the call: one outside any window copies nothing.
    if (!view || !view->getWnd()) return;
    if (!UIPlatform::get().setClipboardText(text)) VX_ASSERT_FAIL();
}

// The text arrives through the callback, so whatever paste refers to must still exist when it
// runs. A missing text asserts and paste is not called, while an empty string is passed on.
void VXWnd::requestClipboardText(std::function<void(std::wstring)> paste) {
    UIPlatform::get().requestClipboardText([paste = std::move(paste)](std::optional<std::wstring> text) {
        if (!text) {
            VX_ASSERT_FAIL();
            return;
        }
        if (paste) paste(std::move(*text));
    });
}

// ---------------------------------------------------------------------------------------
// Timers

int VXWnd::setTimer(VXUIBase* view, int viewTimerId, UINT intervalMs) {
    std::lock_guard lock(m_timerLock);
    // Views number their timers themselves, and two views may both use 1. The pair of view and
    // number is mapped to one id that is unique in this window; both maps must change together
    // under the lock.
    auto key = std::make_pair(view, viewTimerId);
    int id = 0;
    auto it = m_timersByView.find(key);
    if (it != m_timersByView.end()) {
        // A repeated call keeps the id, so the running timer takes the new interval instead of a
        // second one starting.
        id = it->second;
    } else {
        // One above the highest id in use: with 100 and 102 live the next is 103. Gaps are not
        // refilled, but the highest number is given out again once it is free.
        id = m_timersById.empty() ? kFirstTimerId : m_timersById.rbegin()->first + 1;
        m_timersById[id] = key;
        m_timersByView[key] = id;
    }
    if (m_hwnd) UIPlatform::get().setTimer(m_hwnd, static_cast<UINT_PTR>(id), intervalMs);
    return id;
}

void VXWnd::killTimer(VXUIBase* view, int viewTimerId) {
    std::lock_guard lock(m_timerLock);
    auto it = m_timersByView.find({view, viewTimerId});
    // Killing a timer that was never set, or is already gone, does nothing.
    if (it == m_timersByView.end()) return;
    if (m_hwnd) UIPlatform::get().killTimer(m_hwnd, static_cast<UINT_PTR>(it->second));
    // The id is read through the iterator, so the entry it points at is erased last.
    m_timersById.erase(it->second);
    m_timersByView.erase(it);
}
