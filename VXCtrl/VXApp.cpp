/*
 * Runs the UI thread: it maps window handles to window objects, routes window messages to them and
 * runs posted work in between. A window enters the table at WM_NCCREATE and leaves it at
 * WM_NCDESTROY; outside that span its messages get default processing. Posted events pass through
 * a locked queue, with an atomic flag that lets the loop test for work without the lock. The
 * application object owns this thread state and the theme, and the window procedures reach the
 * table through it, so it must exist before any window. Its init registers the window classes,
 * which has to precede the first window of those classes.
 */
#include "VXCtrl/VXApp.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "Include/Thread/ThreadPool.h"
#include "Include/Thread/Timer.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndOpeningSize.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXDockWnd.h"

namespace {
// Set by the VXAppBase constructor and reset by the destructor of the same object. While it is
// null, handleWndProc gives every message default processing.
VXAppBase* g_app = nullptr;
// The open pop-up. closePopWnd resets this before it asks the window to close.
VXWnd* g_popWnd = nullptr;
VXUIBase* g_hoverView = nullptr;
// The wheel handler hides this view and resets the pointer when the wheel turns anywhere but over
// it.
VXUIBase* g_floatingEditor = nullptr;

// Events that run between two looks at the message queue while the loop runs.
constexpr size_t kEventsPerPass = 99;

// Without CS_DBLCLKS the system sends no double-click messages and wndProc would see two plain
// presses. The redraw flags invalidate the whole client area whenever its width or height changes.
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;

// WM_DPICHANGED: the window takes the resolution, then the suggested rect, or without
// one its own rect scaled from its top-left corner. A window without a sizing border
// is as big as its content at the new scale, as it would open. A modal box and the
// windows under it all hear it: each lays its views out again at once.
void onDpiChanged(VXWnd& wnd, uint32_t dpi, const RECT* suggested) {
    const uint32_t before = wnd.getDpiX();
    // An unchanged resolution still counts when a suggested rect comes with it: the window then
    // only moves to that rect.
    if (dpi == 0 || (dpi == before && !suggested)) return;
    UIPlatform& platform = UIPlatform::get();
    HWND hwnd = wnd.getHWND();
    RECT target{};
    platform.getWindowRect(hwnd, &target);
    // The new resolution has to be set before wndOpeningSize and the layout below, which measure
    // at the window's current scale.
    wnd.setDpi(dpi);
    if (suggested) {
        target = *suggested;
    } else if (before != 0) {
        // Multiplying in 64 bits first keeps the product from overflowing and loses no precision:
        // a width of 800 going from 96 to 144 DPI gives 800 * 144 / 96 = 1200.
        target.right = target.left + static_cast<int32_t>(int64_t(rectWidth(target)) * dpi / before);
        target.bottom = target.top + static_cast<int32_t>(int64_t(rectHeight(target)) * dpi / before);
    }
    const uint32_t style = wnd.getStyleWord();
    // This replaces the size of a suggested rect too; only its top-left corner is kept.
    if (style & VXWndStyle::NoSizing) {
        const SIZE size = wndOpeningSize(wnd, style);
        target.right = target.left + size.cx;
        target.bottom = target.top + size.cy;
    }
    // A maximised or minimised window keeps its place; its views still scale.
    if (!platform.isZoomed(hwnd) && !platform.isIconic(hwnd))
        platform.moveWindow(hwnd, target.left, target.top, rectWidth(target), rectHeight(target), true);
    // A rect that kept its size sent no WM_SIZE.
    if (VXUIBase* root = wnd.getRoot(); root && platform.isWindow(hwnd)) {
        // moveWindow can run handlers before it returns, hence the isWindow test above. Laying out
        // here covers the cases where no move took place as well.
        root->onSize();
        root->repaint();
    }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// UIThread

UIThread::UIThread() : m_threadId(UIPlatform::currentThreadId()) {}

UIThread::~UIThread() = default;

// Binary search by handle. lower_bound yields the first entry not below hwnd, which may be a
// different window, so the handle is compared once more. An unknown handle gives null.
VXWnd* UIThread::findWnd(HWND hwnd) const {
    auto it = std::lower_bound(m_wnds.begin(), m_wnds.end(), hwnd,
                               [](const auto& e, HWND h) { return e.first < h; });
    return it != m_wnds.end() && it->first == hwnd ? it->second : nullptr;
}

// Returns a copy, so the caller can loop over it while windows join or leave the table. A window
// removed in the meantime still stands in the copy.
std::vector<VXWnd*> UIThread::wnds() const {
    std::vector<VXWnd*> out;
    for (auto& e : m_wnds) out.push_back(e.second);
    return out;
}

// The window must already carry its handle, because the table is keyed by it; handleWndProc calls
// setHWND first for that reason.
void UIThread::addWnd(VXWnd* wnd) {
    HWND hwnd = wnd ? wnd->getHWND() : nullptr;
    if (!wnd || !UIPlatform::get().isWindow(hwnd)) VX_ASSERT_FAIL();
    if (!wnd) return;
    auto it = std::lower_bound(m_wnds.begin(), m_wnds.end(), hwnd,
                               [](const auto& e, HWND h) { return e.first < h; });
    // A handle listed twice would make findWnd ambiguous, so the existing entry stays and the new
    // one is dropped.
    if (it != m_wnds.end() && it->first == hwnd) {
        VXLOG_WARN("window table: insert of a handle already listed");
        VX_ASSERT_FAIL();
        return;
    }
    // Inserting at the position found by the search keeps the table sorted, which every
    // lower_bound here relies on.
    m_wnds.insert(it, {hwnd, wnd});
}

// Takes the window out of the table and out of whatever else this object remembers about it, the
// hidden list and the capture, so that no pointer to it stays behind here. Called while
// WM_NCDESTROY is handled.
void UIThread::removeWnd(HWND hwnd) {
    auto it = std::lower_bound(m_wnds.begin(), m_wnds.end(), hwnd,
                               [](const auto& e, HWND h) { return e.first < h; });
    if (it == m_wnds.end() || it->first != hwnd) {
        VX_ASSERT_FAIL();
        return;
    }
    VXWnd* wnd = it->second;
    m_wnds.erase(it);
    auto hidden = std::find_if(m_hidden.begin(), m_hidden.end(),
                               [wnd](const HiddenWnd& h) { return h.wnd == wnd; });
    if (hidden != m_hidden.end()) m_hidden.erase(hidden);
    if (m_captureWnd == wnd) m_captureWnd = nullptr;
}

// The window object travels as the creation parameter. During createWindowEx, WM_NCCREATE arrives
// in handleWndProc, which reads the parameter, stores the handle and lists the window. So the
// thread is set before the call, and the window is already in the table when onCreated runs. A
// failed creation returns null without onCreated.
HWND UIThread::createWnd(VXWnd* wnd, DWORD exStyle, const std::wstring& className,
                         const std::wstring& title, DWORD style, int32_t x, int32_t y,
                         int32_t width, int32_t height, HWND parent) {
    wnd->setUIThread(this);
    HWND hwnd = UIPlatform::get().createWindowEx(exStyle, className, title, style, x, y, width,
                                                 height, parent, wnd);
    if (hwnd) wnd->onCreated();
    return hwnd;
}

// The event and the flag change under one lock, so a set flag is never lost to a consumer that has
// just found the queue empty.
void UIThread::post(UIEvent event) {
    {
        std::lock_guard lock(m_eventLock);
        m_events.push_back(std::move(event));
        m_pending.store(1, std::memory_order_release);
    }
    // Only wakes the loop; the events run when no window message waits.
    UIPlatform::get().postThreadMessage(m_threadId, WM_VX_EVENTS, 0, 0);
}

// While the loop runs, one call handles at most kEventsPerPass events, so a flood of posts cannot
// hold up window messages: 250 queued events run as 99, 99 and 52, with a look at the message
// queue before each batch. Outside the loop there is no bound, and the call goes on until the
// queue is empty, including events posted by the events themselves.
void UIThread::processEvents() {
    size_t bound = m_running ? kEventsPerPass : std::numeric_limits<size_t>::max();
    for (size_t n = 0; n < bound && m_pending.load(std::memory_order_acquire); ++n) {
        // Declared outside the locked block, so the callable and its captures are also destroyed
        // after the lock is released.
        UIEvent event;
        {
            std::lock_guard lock(m_eventLock);
            if (m_events.empty()) {
                m_pending.store(0, std::memory_order_release);
                break;
            }
            event = std::move(m_events.front());
            m_events.pop_front();
            if (m_events.empty()) {
                // Swapping with a fresh deque gives back the storage that a burst of events made
                // the queue grow to.
                std::deque<UIEvent>().swap(m_events);
                m_pending.store(0, std::memory_order_release);
            }
        }
        // Outside the lock: an event may post further events.
        event();
    }
}

void UIThread::clearEvents() {
    std::deque<UIEvent> dropped;
    {
        std::lock_guard lock(m_eventLock);
        dropped.swap(m_events);
        // Reset under the same lock as the swap: an event posted right afterwards sets the flag
        // again and is not overlooked.
        m_pending.store(0, std::memory_order_release);
    }
    // Destroyed outside the lock: an event's captures may post in their destructors.
}

// Handles messages until the quit message, then destroys the remaining windows and runs the
// remaining events. The result is the code that the quit message carries in wParam.
int UIThread::run() {
    UIPlatform& platform = UIPlatform::get();
    m_running = 1;
    MSG msg;
    for (;;) {
        // Window messages always go first; queued events run while none waits.
        while (m_pending.load(std::memory_order_acquire) && !platform.peekMessage(&msg, false))
            processEvents();
        // Blocks when no message waits. The thread message sent by post ends the wait, and the
        // next round sees the pending flag.
        if (!platform.getMessage(&msg)) break;
        platform.dispatchMessage(msg);
    }
    m_exitCode = static_cast<int32_t>(msg.wParam);
    // Must be reset before the final processEvents, which otherwise would stop after 99 events.
    m_running = 0;
    // Other threads post until they are stopped, so events may still wait at
    // the quit: they run below, once the windows are gone.
    if (m_pending.load(std::memory_order_acquire)) VXLOG_INFO("message loop ended with events queued");
    // destroyWnd leads to WM_NCDESTROY, where removeWnd erases the entry. One call may take
    // several windows along, so the loop fetches the front entry anew each time instead of holding
    // an iterator.
    while (!m_wnds.empty()) {
        auto [hwnd, wnd] = m_wnds.front();
        wnd->destroyWnd();
        // The same handle still in front means that nothing was removed; erasing it here is what
        // lets the loop end.
        if (!m_wnds.empty() && m_wnds.front().first == hwnd) {
            VX_ASSERT_FAIL();  // its destruction did not reach WM_NCDESTROY
            m_wnds.erase(m_wnds.begin());
        }
    }
    m_hidden.clear();
    processEvents();
    return m_exitCode;
}

// Only the holder may release the capture. A release while nobody holds it is fine; one by another
// window fails the assertion and leaves the holder in place.
void UIThread::_releaseCapture(VXWnd* wnd) {
    if (m_captureWnd == wnd) m_captureWnd = nullptr;
    else if (m_captureWnd) VX_ASSERT_FAIL();
}

void UIThread::closePopWnd() {
    // The pointer is reset before the close request, so a nested call finds no pop-up and does not
    // ask for the close a second time.
    if (VXWnd* pop = VXAppBase::getPopWnd()) {
        VXAppBase::setPopWnd(nullptr);
        pop->postClose();
    }
}

// The window procedure proper. It turns the handle into the window object and passes the message
// on to wndProc. Messages that come before WM_NCCREATE or after WM_NCDESTROY find no entry and get
// default processing.
LRESULT UIThread::handleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UIPlatform& platform = UIPlatform::get();
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return platform.defWindowProc(hwnd, msg, wParam, lParam);
    UIThread& thread = app->uiThread();
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* wnd = cs ? static_cast<VXWnd*>(cs->lpCreateParams) : nullptr;
        if (!wnd) return 0;  // creation fails
        // The order matters: addWnd reads the handle that setHWND stores. Messages sent from
        // within onCreate do not reach the object yet, because it is listed only afterwards.
        wnd->setHWND(hwnd);
        wnd->onCreate();
        thread.addWnd(wnd);
        return platform.defWindowProc(hwnd, msg, wParam, lParam);
    }
    VXWnd* wnd = thread.findWnd(hwnd);
    if (!wnd) return platform.defWindowProc(hwnd, msg, wParam, lParam);
    return thread.wndProc(wnd, hwnd, msg, wParam, lParam);
}

// The window's own handler goes first and can end the matter. In the switch, a case that breaks
// goes on to default processing, while one that returns has answered the message completely.
LRESULT UIThread::wndProc(VXWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UIPlatform& platform = UIPlatform::get();
    LRESULT result = 0;
    if (wnd->handleWndProc(msg, wParam, lParam, &result)) return result;
    // Read as signed values, so positions left of or above the origin stay negative. For mouse
    // messages these are client coordinates; non-client and wheel messages carry screen
    // coordinates. For messages without a position the value means nothing.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Floating dock windows drive the drop targets: every step of a caption drag, and
    // its end however it comes.
    if (wnd->getWndType() == 1) {
        if (msg == WM_MOVE) {
            VXDockNavigate::getInstance().onDockMove(static_cast<VXDockWnd*>(wnd));
        } else if (msg == WM_NCLBUTTONUP || msg == WM_NCLBUTTONDBLCLK || msg == WM_EXITSIZEMOVE ||
                   msg == WM_NCMOUSELEAVE) {
            VXDockNavigate::getInstance().onDockExitSizeMoveOrNCLUp();
            // Ending the drag may have destroyed this window, in which case wnd must not be
            // touched again.
            if (!findWnd(hwnd)) return 0;
        }
    }

    switch (msg) {
        case WM_MOVE:
            wnd->onMove(pt.x, pt.y);
            break;
        case WM_SIZE:
            // A minimised window has no useful client size, so its layout stays as it was.
            if (wParam != SIZE_MINIMIZED) wnd->onSize({0, 0, LOWORD(lParam), HIWORD(lParam)});
            break;
        case WM_SETFOCUS:
            wnd->onSetFocus();
            break;
        case WM_KILLFOCUS:
            wnd->onKillFocus();
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (platform.beginPaint(hwnd, &ps)) {
                wnd->onPaint(ps.hdc, ps.rcPaint);
                platform.endPaint(hwnd, &ps);
            }
            return 0;
        }
        case WM_CLOSE:
            // A refusal ends here and the window stays open. Otherwise default processing destroys
            // it.
            if (!wnd->onClose()) return 0;
            break;
        case WM_ERASEBKGND:
            // Nonzero reports the background as erased, so nothing is painted before onPaint draws
            // the content.
            return 1;
        case WM_ACTIVATEAPP:
            if (wParam == 0) closePopWnd();
            break;
        case WM_SETCURSOR:
            if (VXUIBase* root = wnd->getRoot()) {
                POINT p;
                platform.getCursorPos(&p);
                platform.screenToClient(hwnd, &p);
                HCURSOR cursor = nullptr;
                // A view that holds the capture decides on the cursor even when the pointer is
                // outside it; otherwise the view under the pointer does. If neither names one,
                // default processing sets the cursor.
                if (VXUIBase* cap = wnd->getCaptureView()) {
                    cursor = cap->getCursor(p);
                } else if (root->ptInRect(p)) {
                    if (VXUIBase* v = root->findMouse(p)) cursor = v->getCursor(p);
                }
                if (cursor) {
                    platform.setCursor(cursor);
                    return 1;
                }
            }
            break;
        case WM_GETMINMAXINFO:
            if (auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam)) {
                SIZE s = wnd->getMinTrackSize();
                mmi->ptMinTrackSize = {s.cx, s.cy};
            }
            return 0;
        case WM_WINDOWPOSCHANGED:
            if (!lParam) VX_ASSERT_FAIL();
            else wnd->saveRect(reinterpret_cast<const WINDOWPOS*>(lParam));
            break;
        case WM_NCDESTROY:
            // onDestroy still finds the window in the table. Afterwards the case returns by
            // itself, since the check below the switch would no longer find the handle and would
            // skip default processing.
            wnd->onDestroy();
            removeWnd(hwnd);
            return platform.defWindowProc(hwnd, msg, wParam, lParam);
        case WM_NCMOUSEMOVE:
            wnd->onNCMouse(msg, pt);
            break;
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK: case 0xA4:
        case 0xA5: case 0xA6: case 0xA7: case 0xA8: case WM_NCMBUTTONDBLCLK:
            closePopWnd();
            wnd->onNCMouse(msg, pt);
            break;
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: {
            uint32_t key = LOWORD(wParam);
            if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
                // Tell left and right modifiers apart by their scan code.
                uint32_t scan = (static_cast<uint32_t>(lParam) >> 16) & 0xFF;
                // Bit 24 marks an extended key. Left and right Ctrl share scan code 0x1D; the
                // right one has the bit set and becomes 0xE01D, which maps to its own key code.
                if (static_cast<uint32_t>(lParam) & (1u << 24)) scan |= 0xE000;
                key = static_cast<uint32_t>(UIPlatform::mapScanToVkEx(scan));
            }
            KeyInfo info;
            // Bit 30 holds the key's previous state: on a press it is 1 if the key was already
            // down, which means auto-repeat.
            info.repeat = (static_cast<uint32_t>(lParam) >> 30) & 1;
            VXAppBase::getApp()->onKeyboard(wnd, WM2WndMsg(msg), key, &info);
            break;
        }
        case WM_CHAR: {
            // Ctrl combinations arrive as key presses only.
            if (platform.getKeyState(VK_CONTROL) < 0) break;
            KeyInfo info;
            info.mods.setCtrl(false);
            info.repeat = (static_cast<uint32_t>(lParam) >> 30) & 1;
            VXAppBase::getApp()->onKeyboard(wnd, WndMsg::Char, static_cast<uint32_t>(wParam), &info);
            break;
        }
        case WM_TIMER:
            wnd->onTimer(static_cast<int>(wParam));
            break;
        case WM_MOUSEMOVE: {
            // One request yields a single WM_MOUSELEAVE. The flag avoids asking again on each
            // move, and WM_MOUSELEAVE resets it so that the next entry asks anew.
            if (!wnd->isTracking()) {
                platform.trackMouseLeave(hwnd);
                wnd->setTracking(true);
            }
            MouseInfo info;
            // wParam also has bits for Shift and Ctrl; the mask leaves just the three buttons.
            info.buttons = static_cast<uint32_t>(wParam) & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON);
            wnd->onMouse(WndMsg::MouseMove, pt, &info);
            break;
        }
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: {
            // A press anywhere but in the pop-up itself closes the open pop-up.
            if (wnd->getWndType() != 2) closePopWnd();
            MouseInfo info;
            wnd->onMouse(msg, pt, &info);
            // Remembered for the release that follows, which carries it in info.value. A double
            // click thus delivers press, release with 0, double-click press, release with 1.
            m_doubleClick = msg == WM_LBUTTONDBLCLK ? 1 : 0;
            break;
        }
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
            MouseInfo info;
            info.value = m_doubleClick;
            wnd->onMouse(msg, pt, &info);
            m_doubleClick = 0;
            break;
        }
        case WM_MOUSEWHEEL: {
            // The wheel message gives screen coordinates, while the views and the editor test
            // below expect client coordinates.
            platform.screenToClient(hwnd, &pt);
            MouseInfo info;
            // Whole notches, with the sign as direction: a delta of -240 becomes -2.
            info.value = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            VXUIBase* editor = VXAppBase::getFloatingEditor();
            // The window is compared before the position, because pt is relative to wnd and says
            // nothing about an editor in another window.
            if (editor && !editor->isHidden() && (editor->getWnd() != wnd || !editor->ptInRect(pt))) {
                editor->hide();
                VXAppBase::setFloatingEditor(nullptr);
            }
            wnd->onMouse(WndMsg::MouseWheel, pt, &info);
            break;
        }
        case WM_CAPTURECHANGED:
            // lParam names the window that gains the capture; if that is this window, nothing was
            // lost.
            if (reinterpret_cast<HWND>(lParam) != hwnd) {
                VXUIBase* cap = wnd->getCaptureView();
                // Capture is given up before the view hears of it, so its handler sees the final
                // state and a capture it takes anew is not wiped out.
                wnd->_setCaptureView(nullptr);
                if (m_captureWnd == wnd) m_captureWnd = nullptr;
                if (cap) {
                    MouseInfo info;
                    cap->onMouse(WndMsg::CaptureChanged, {0, 0}, &info);
                }
            }
            break;
        case WM_MOUSELEAVE:
            wnd->setTracking(false);
            if (wnd->getRoot()) {
                MouseInfo info;
                if (VXUIBase* cap = wnd->getCaptureView()) cap->handleMouse(WndMsg::MouseLeave, {0, 0}, &info);
                VXUIBase* hover = VXAppBase::getHoverView();
                if (hover && hover->getWnd() == wnd) {
                    // Reset before the call, so the handler no longer finds this view as the hover
                    // view.
                    VXAppBase::setHoverView(nullptr);
                    MouseInfo leave;
                    hover->handleMouse(WndMsg::MouseLeave, {0, 0}, &leave);
                }
            }
            break;
        case WM_DPICHANGED:
            if (wnd->isDpiAware()) {
                onDpiChanged(*wnd, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
                return 0;
            }
            break;
        default:
            break;
    }
    // Default processing; a window destroyed while handling is done.
    if (!findWnd(hwnd)) return 0;
    if (msg >= WM_USER) wnd->onUserMsg(msg, wParam, lParam);
    return platform.defWindowProc(hwnd, msg, wParam, lParam);
}

// The procedure for windows that draw their own frame. It answers the frame messages itself, so
// these bypass the window's handler, and leaves the rest, creation included, to handleWndProc.
LRESULT UIThread::handlePopWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UIPlatform& platform = UIPlatform::get();
    switch (msg) {
        case WM_GETMINMAXINFO: {
            VXAppBase* app = VXAppBase::getApp();
            VXWnd* wnd = app ? app->uiThread().findWnd(hwnd) : nullptr;
            if (auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam)) {
                // The system can ask for the limits before WM_NCCREATE has listed the window; 180
                // by 180 applies until then.
                SIZE s = wnd ? wnd->getMinTrackSize() : SIZE{180, 180};
                RECT work = platform.monitorFromWindow(hwnd).rcWork;
                mmi->ptMinTrackSize = {s.cx, s.cy};
                mmi->ptMaxSize = {rectWidth(work), rectHeight(work)};
                mmi->ptMaxPosition = {0, 0};
            }
            return platform.defWindowProc(hwnd, msg, wParam, lParam);
        }
        case WM_NCCALCSIZE: {
            // The client area reaches the top edge; maximised it fills the work area.
            RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            // Default processing cuts the frame off all sides of the rect. Putting the top back
            // makes the caption's strip part of the client area: a top of 100 that was moved down
            // to 131 returns to 100, while the other edges keep their borders.
            int32_t proposedTop = r->top;
            platform.defWindowProc(hwnd, msg, wParam, lParam);
            if (wParam && platform.isZoomed(hwnd)) *r = platform.monitorFromWindow(hwnd).rcWork;
            else r->top = proposedTop;
            return 0;
        }
        case WM_NCPAINT:
            return 0;
        case WM_NCACTIVATE:
            // An lParam of -1 keeps default processing from redrawing the frame for the new active
            // state.
            return platform.defWindowProc(hwnd, msg, wParam, -1);
        default:
            return handleWndProc(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// VXAppBase

VXAppBase::VXAppBase() {
    if (g_app) {
        VXLOG_WARN("a second application object replaces the first");
        VX_ASSERT_FAIL();
    }
    g_app = this;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

VXAppBase::~VXAppBase() {
    // A later application object may have taken the place already, and its registration must
    // survive.
    if (g_app == this) g_app = nullptr;
    m_uiThread.clearEvents();
    // The theme dies with this object, so the current theme must not go on pointing at it.
    // freeTheme does the same when exit has run earlier.
    if (m_theme && getCurrentTheme() == m_theme.get()) setCurrentTheme(nullptr);
}

VXAppBase* VXAppBase::getApp() { return g_app; }

// setInstance has to come first; a missing instance fails the assertion.
HINSTANCE VXAppBase::getInstance() const {
    if (!m_instance) VX_ASSERT_FAIL();
    return m_instance;
}

HICON VXAppBase::getIcon() const {
    if (!m_icon) VX_ASSERT_FAIL();
    return m_icon;
}

std::unique_ptr<VXUITheme>& VXAppBase::themeHolder() { return m_theme; }

int VXAppBase::init() {
    // The window system starts here, on the UI thread, before any thread posts to it.
    // Per-window DPI is always available; the system value covers windows that have
    // none yet.
    if (!UIPlatform::get().ready()) {
        VXLOG_ERR("no display: the application cannot show windows");
        // Without a display the system's box is a line on standard error, the one place
        // a user who started the program from a shell still sees.
        const char* display = std::getenv("DISPLAY");
        UIPlatform::get().messageBox(L"cannot open the X display \"" + to_wideFromUtf8(display ? display : "") +
                                         L"\": set DISPLAY to a running X server",
                                     L"no display");
        return kNoDisplay;
    }
    // Set before onInit, so that an override can already read the system resolution.
    m_systemDpiX = m_systemDpiY = UIPlatform::get().getDpiForSystem();
    // A nonzero result ends the start here, before the theme is loaded and the classes are
    // registered.
    if (int rc = onInit()) return rc;
    VXUIThemes::load(m_theme);
    initWnd();
    return 0;
}

// Registers the window classes with their procedures. The icon is read at this moment, so it has
// to be set before, at the latest in onInit.
void VXAppBase::initWnd() {
    UIPlatform& platform = UIPlatform::get();
    const struct {
        const wchar_t* name;
        WNDPROC proc;
        bool icon;
    } classes[] = {{L"VexoWnd", &UIThread::handleWndProc, true},
                   {L"VexoPopWnd", &UIThread::handlePopWndProc, true},
                   {L"VexoNoIconWnd", &UIThread::handleWndProc, false}};
    for (const auto& c : classes) {
        if (!platform.registerClass(c.name, c.proc, kClassStyle, c.icon ? m_icon : nullptr))
            VX_ASSERT_FAIL();
    }
}

HWND VXAppBase::createWnd(VXWnd* wnd, const std::wstring& className, const RECT& rect,
                          VXWnd* parent, const std::wstring& title, DWORD style, DWORD exStyle) {
    if (!wnd) return nullptr;
    if (wnd->getHWND() && UIPlatform::get().isWindow(wnd->getHWND())) {
        VXLOG_WARN("recreate window");
        VX_ASSERT_FAIL();
    }
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
    // An empty rect leaves all four values at CW_USEDEFAULT; otherwise the edges are turned into
    // position and size.
    if (!isRectEmpty(rect)) x = rect.left, y = rect.top, w = rectWidth(rect), h = rectHeight(rect);
    return m_uiThread.createWnd(wnd, exStyle, className, title, style, x, y, w, h,
                                parent ? parent->getHWND() : nullptr);
}

// The timers and the thread pool stop first. The queue is emptied last and so also loses what they
// posted up to then.
int VXAppBase::exit(int code) {
    stop();
    freeTheme();
    m_uiThread.clearEvents();
    return code;
}

// An override sees the key before the window does, and keeps it from the window by not calling
// this.
void VXAppBase::onKeyboard(VXWnd* wnd, uint32_t code, uint32_t key, KeyInfo* info) {
    if (wnd) wnd->onKeyboard(code, key, info);
}

void VXAppBase::stop() {
    Timers::getInstance().stop();
    VXThreadPool::getInstance().stop();
}

void VXAppBase::freeTheme() {
    if (!m_theme) return;
    // The current theme is reset only if it is the one owned here, and before that one is
    // destroyed. Without a theme the method does nothing, so it can be called repeatedly.
    if (getCurrentTheme() == m_theme.get()) setCurrentTheme(nullptr);
    m_theme.reset();
}

VXWnd* VXAppBase::getPopWnd() { return g_popWnd; }
void VXAppBase::setPopWnd(VXWnd* pop) { g_popWnd = pop; }
VXUIBase* VXAppBase::getHoverView() { return g_hoverView; }
void VXAppBase::setHoverView(VXUIBase* view) { g_hoverView = view; }
VXUIBase* VXAppBase::getFloatingEditor() { return g_floatingEditor; }
void VXAppBase::setFloatingEditor(VXUIBase* editor) { g_floatingEditor = editor; }
