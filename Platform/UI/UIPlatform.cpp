/*
 * Keeps the records of a small user32 in step with a native backend: a request changes the record,
 * the native hooks carry it to the screen, and messages sent to the window procedure tell the
 * window. What the native side reports goes the other way, through nativeGeometryChanged, and both
 * ways meet in notifyGeometry. Posted messages, paints and timers leave through takeMessage and
 * reach the same procedures by dispatchMessage. A procedure may destroy its window during any
 * message, so a WindowRec pointer can be dead after a send; the HWND is what can be looked up
 * again.
 */
#include "Platform/UI/UIPlatform.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Include/VXLog.h"

// Defined by the GTK backend.
std::unique_ptr<UIPlatform> createGtkPlatform();

namespace {
// Read on every message from any thread; written on install and on first use.
std::atomic<UIPlatform*> g_platform{nullptr};
std::mutex g_installLock;
// The owner sits in a function-local static, built on the first call. It is reached with
// g_installLock held; the atomic g_platform beside it carries the same pointer for readers that
// take no lock.
std::unique_ptr<UIPlatform>& installedPlatform() {
    static std::unique_ptr<UIPlatform> platform;
    return platform;
}
}  // namespace

UIPlatform::UIPlatform() = default;
UIPlatform::~UIPlatform() = default;

// The usual path is one acquire load, paired with the release store, so a thread that sees the
// pointer also sees the finished backend. Threads that race on first use queue at the lock, and
// the second finds `owned` set. The backend is built with the lock held and the pointer still
// null, so its construction must not call get().
UIPlatform& UIPlatform::get() {
    if (UIPlatform* p = g_platform.load(std::memory_order_acquire)) return *p;
    std::lock_guard lock(g_installLock);
    auto& owned = installedPlatform();
    if (!owned) {
        owned = createGtkPlatform();
        g_platform.store(owned.get(), std::memory_order_release);
    }
    return *owned;
}

// References handed out by get() die with the old backend, so nothing may keep one across this
// call. A null backend empties the slot, and the next get() creates the GTK one.
void UIPlatform::install(std::unique_ptr<UIPlatform> backend) {
    std::lock_guard lock(g_installLock);
    auto& owned = installedPlatform();
    if (owned && owned->table_.size() != 0) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("UI platform replaced with {} windows left", owned->table_.size());
    }
    // The new pointer is published before the assignment below destroys the old backend, so get()
    // does not hand out one that is being torn down.
    g_platform.store(backend.get(), std::memory_order_release);
    owned = std::move(backend);
}

uint32_t UIPlatform::currentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

bool UIPlatform::registerClass(const std::wstring& name, WNDPROC proc, UINT classStyle, HICON icon) {
    return table_.registerClass(name, {proc, classStyle, icon});
}

// Asks the window itself where its client area lies: the procedure shrinks rgrc[0] in place. One
// that leaves the rect alone gets a client area as large as the window; one that passes the
// message to defWindowProc loses the frame, so {100, 100, 500, 400} with insets 4, 24, 4, 4 gives
// {104, 124, 496, 396}.
RECT UIPlatform::clientFromWindow(HWND hwnd, const RECT& window) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = window;
    sendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
    RECT c = params.rgrc[0];
    // A window smaller than its frame would come out inverted: 5 wide with insets of 4 on both
    // sides gives -3, which becomes an empty width here.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// The window hears WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE in this order, and
// is shown last. The native window is made between WM_NCCALCSIZE and WM_CREATE, so WM_CREATE is
// the first of them that can count on it. Null comes back for an unknown class, a dead parent, a
// refusal by the window, or a window that destroyed itself on the way.
HWND UIPlatform::createWindowEx(DWORD exStyle, const std::wstring& className,
                                const std::wstring& title, DWORD style, int32_t x, int32_t y,
                                int32_t width, int32_t height, HWND parent, void* param) {
    const WindowClass* cls = table_.findClass(className);
    if (!cls) {
        VXLOG_ERR("window class not registered");
        return nullptr;
    }
    if (parent && !find(parent)) return nullptr;
    MonitorInfo mon = parent ? monitorFromWindow(parent) : monitorFromPoint({0, 0});
    // x alone decides about the default position; y is then ignored.
    if (x == CW_USEDEFAULT) {
        // Cascade new windows across the work area, as the system does.
        int32_t step = 32 * (cascade_++ % 8);
        // On a work area that starts at 0, 0 the first window lands at 40, 40 and the second at
        // 72, 72; the ninth is back at 40, 40.
        x = mon.rcWork.left + 40 + step;
        y = mon.rcWork.top + 40 + step;
    }
    // One unusable dimension replaces both: a work area of 1920 by 1040 gives 1440 by 780. The
    // lower bound of 1 covers an empty work area.
    if (width == CW_USEDEFAULT || width <= 0 || height <= 0) {
        width = std::max<int32_t>(rectWidth(mon.rcWork) * 3 / 4, 1);
        height = std::max<int32_t>(rectHeight(mon.rcWork) * 3 / 4, 1);
    }

    // The record has to be in the table before the first message, since sendMessage finds the
    // procedure through it.
    WindowRec* r = &table_.add();
    HWND hwnd = r->hwnd;
    r->className = className;
    r->proc = cls->proc;
    r->icon = cls->icon;
    r->title = title;
    // Visible, maximised and minimised live as flags of the record, so their style bits are taken
    // out and cannot contradict them. The untouched `style` still steers the first show below.
    r->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    r->exStyle = exStyle;
    r->parent = parent;
    r->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    r->window = {x, y, x + width, y + height};
    r->restored = r->window;

    // Lives on this stack frame and points into the caller's strings: a procedure that needs any
    // of it after WM_CREATE has to copy it.
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hwndParent = parent;
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
    cs.style = style;
    cs.lpszName = title.c_str();
    cs.lpszClass = className.c_str();
    cs.dwExStyle = exStyle;
    // Looks the record up by handle because a procedure may have removed it already. It also runs
    // before nativeCreate was reached, so nativeDestroy has to cope with a record that has no
    // native window.
    auto fail = [&] {
        if (WindowRec* left = find(hwnd)) nativeDestroy(*left);
        table_.remove(hwnd);
        return static_cast<HWND>(nullptr);
    };
    // Zero refuses the window, and a class without a procedure answers zero too. Such a window
    // gets no WM_NCDESTROY, unlike one whose native creation fails after it accepted.
    if (!sendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
    RECT client = clientFromWindow(hwnd, {x, y, x + width, y + height});
    if (!(r = find(hwnd))) return fail();
    r->client = client;
    if (!nativeCreate(*r)) {
        VXLOG_ERR("native window could not be created");
        sendMessage(hwnd, WM_NCDESTROY, 0, 0);
        return fail();
    }
    // By now the window is complete, so a refusal takes the full destroyWindow path and the
    // procedure gets WM_DESTROY and WM_NCDESTROY to clean up in.
    if (sendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyWindow(hwnd);
        return nullptr;
    }
    if (!(r = find(hwnd))) return nullptr;
    // WM_SIZE carries the client size, while WM_MOVE carries the client corner on the screen, not
    // the corner of the frame.
    RECT cr{0, 0, rectWidth(r->client), rectHeight(r->client)};
    sendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    sendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(r->client.left, r->client.top));
    if (style & WS_VISIBLE) {
        int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                  : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                  : (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOWNORMAL;
        showWindow(hwnd, cmd);
    } else if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        // A window created hidden still takes its state. Maximised, it fills the work area now,
        // while `restored` keeps the rect that was asked for.
        if (WindowRec* w = find(hwnd)) {
            w->maximized = (style & WS_MAXIMIZE) != 0;
            w->minimized = (style & WS_MINIMIZE) != 0;
            if (w->maximized) applyGeometry(*w, monitorFromWindow(hwnd).rcWork, 0, true);
        }
    }
    return find(hwnd) ? hwnd : nullptr;
}

// The order matters: owned windows, focus back to the owner, hiding, WM_DESTROY, the native
// window, WM_NCDESTROY, and last the record. `destroying` makes a nested call from one of these
// handlers return false instead of running the sequence twice.
bool UIPlatform::destroyWindow(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec || rec->destroying) return false;
    rec->destroying = true;
    const HWND owner = rec->parent;
    // Read now, because focus_ is cleared or moved before the second attempt to return the focus.
    const bool hadFocus = focus_ == hwnd;
    // As on Windows, the owner of a window that had the keyboard takes it back (the
    // login window after its box), before the window leaves the screen: left to the
    // window manager, keys typed meanwhile went nowhere, and its choice need not be
    // the owner.
    auto returnFocus = [&] {
        WindowRec* o = hadFocus ? find(owner) : nullptr;
        WindowRec* going = find(hwnd);
        // A hidden, disabled, minimised or dying owner cannot take the keyboard. The owner of a
        // modal box is often still disabled at the first attempt, which is why there is a second
        // one after WM_DESTROY.
        if (!o || !going || o->destroying || !o->visible || !o->enabled || o->minimized) return false;
        table_.raise(owner);
        nativeReturnFocus(*o, *going);
        if (isHeadless()) setFocus(owner);
        return true;
    };
    // Owned windows go first, as on Windows.
    for (HWND h : allWindows()) {
        // allWindows gave a copy of the handles, so the recursion may remove records while the
        // loop runs; a handle that went with an earlier window is not found and is skipped.
        WindowRec* owned = find(h);
        if (owned && owned->parent == hwnd) destroyWindow(h);
    }
    bool returned = returnFocus();
    if ((rec = find(hwnd)) && rec->visible) {
        rec->visible = false;
        nativeUpdate(*rec);
    }
    if (moveLoop_ && moveLoop_->hwnd == hwnd) moveLoop_.reset();
    if (capture_ == hwnd) releaseCapture();
    // Cleared before the message, so a handler that asks for the focus no longer gets the dying
    // window.
    if (focus_ == hwnd) {
        focus_ = nullptr;
        sendMessage(hwnd, WM_KILLFOCUS, 0, 0);
    }
    if (pointerWnd_ == hwnd) pointerWnd_ = nullptr;
    sendMessage(hwnd, WM_DESTROY, 0, 0);
    // A modal owner is enabled again by now.
    if (!returned) returned = returnFocus();
    if ((rec = find(hwnd))) nativeDestroy(*rec);
    // The record must outlive this message, or sendMessage would find no procedure to call.
    sendMessage(hwnd, WM_NCDESTROY, 0, 0);
    table_.remove(hwnd);
    // Keys typed after the close but queued before the window went were typed for
    // the owner that has the keyboard now; dropped with the window, the first
    // letters typed after a box went nowhere.
    if (returned) queue_.handKeysOver(hwnd, owner);
    // Has to follow handKeysOver: once the queue has forgotten the window, there are no keys left
    // to hand over.
    queue_.forget(hwnd);
    return true;
}

bool UIPlatform::isWindow(HWND hwnd) const { return hwnd && find(hwnd) != nullptr; }

std::vector<HWND> UIPlatform::zOrder() const { return table_.zOrder(); }

// The new frame is recorded first, then the window is asked for its client area, then the native
// side follows and the messages go out. `rec` may be gone after the question, so the work
// continues with a fresh lookup. The old client rect is kept because notifyGeometry tells moves
// and resizes by comparing against it.
void UIPlatform::applyGeometry(WindowRec& rec, const RECT& window, UINT swpFlags, bool sendSize) {
    HWND hwnd = rec.hwnd;
    RECT oldClient = rec.client;
    rec.window = window;
    RECT client = clientFromWindow(hwnd, window);
    WindowRec* r = find(hwnd);
    if (!r) return;
    r->client = client;
    // The native side may place the window elsewhere; what it reports comes back
    // through nativeGeometryChanged.
    nativeUpdate(*r);
    notifyGeometry(hwnd, oldClient, swpFlags, sendSize);
}

// Compares client areas, not frames. From {104, 124, 496, 396} to {114, 124, 506, 396} the left
// edge differs and the width stays 392, so the window gets WM_MOVE and WM_WINDOWPOSCHANGED carries
// SWP_NOSIZE. `sendSize` forces WM_SIZE for a change of state that leaves the size alone.
void UIPlatform::notifyGeometry(HWND hwnd, const RECT& oldClient, UINT swpFlags, bool sendSize) {
    WindowRec* r = find(hwnd);
    if (!r) return;
    RECT window = r->window;
    bool moved = r->client.left != oldClient.left || r->client.top != oldClient.top;
    bool sized = rectWidth(r->client) != rectWidth(oldClient) ||
                 rectHeight(r->client) != rectHeight(oldClient);
    WINDOWPOS wp{hwnd, nullptr, window.left, window.top, rectWidth(window), rectHeight(window),
                 swpFlags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE)};
    sendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(r = find(hwnd))) return;
    if (moved) sendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(r->client.left, r->client.top));
    if (!(r = find(hwnd))) return;
    if (sized || sendSize) {
        // Minimised wins over maximised, as both flags can be set at once; the size is then
        // reported as 0 by 0.
        WPARAM kind = r->minimized ? SIZE_MINIMIZED : r->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        int32_t w = r->minimized ? 0 : rectWidth(r->client);
        int32_t h = r->minimized ? 0 : rectHeight(r->client);
        sendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(w, h));
        if ((r = find(hwnd)) && !r->minimized) invalidateRect(hwnd, nullptr, true);
    }
}

// The result tells whether the window was visible before, not whether the call worked; an unknown
// window also gives false.
bool UIPlatform::showWindow(HWND hwnd, int cmd) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    bool wasVisible = rec->visible;
    if (cmd == SW_HIDE) {
        if (!wasVisible) return false;
        sendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
        if (!(rec = find(hwnd))) return true;
        rec->visible = false;
        nativeUpdate(*rec);
        WINDOWPOS wp{hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE};
        sendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        if (focus_ == hwnd) setFocus(nullptr);
        return true;
    }
    if (!wasVisible) {
        sendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
        if (!(rec = find(hwnd))) return false;
    }
    bool normalBefore = !rec->minimized && !rec->maximized;
    // Only a window in its normal state may set the rect to return to; taken from a maximised one,
    // it would make restoring a no-op.
    if (normalBefore) rec->restored = rec->window;
    RECT target = rec->window;
    bool stateChange = false;
    switch (cmd) {
        case SW_SHOWMAXIMIZED:
            stateChange = !rec->maximized || rec->minimized;
            rec->maximized = true;
            rec->minimized = false;
            target = monitorFromWindow(hwnd).rcWork;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            stateChange = !rec->minimized;
            // `maximized` stays as it is, so that SW_RESTORE can bring a maximised window back
            // maximised.
            rec->minimized = true;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            stateChange = rec->minimized || rec->maximized;
            // For a window that is both, SW_RESTORE drops only the minimised flag and keeps the
            // current rect, while SW_SHOWNORMAL clears both and goes back to `restored`.
            if (rec->minimized && rec->maximized && cmd == SW_RESTORE) {
                rec->minimized = false;  // a minimised maximised window restores to maximised
            } else {
                rec->minimized = rec->maximized = false;
                target = rec->restored;
            }
            break;
        default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE keep the state
            break;
    }
    rec->visible = true;
    table_.raise(hwnd);
    // A change of state goes through applyGeometry even when the rect is the same, because the
    // window must still get its WM_SIZE.
    if (stateChange || target != rec->window)
        applyGeometry(*rec, target, SWP_SHOWWINDOW, stateChange);
    else
        nativeUpdate(*rec);
    if (!(rec = find(hwnd))) return wasVisible;
    if (!wasVisible) invalidateRect(hwnd, nullptr, true);
    // SW_SHOWNA, SW_SHOWNOACTIVATE and both minimising commands leave the activation alone, and so
    // does a window with WS_EX_NOACTIVATE whatever the command.
    bool activate = (cmd == SW_SHOWNORMAL || cmd == SW_SHOWMAXIMIZED || cmd == SW_RESTORE ||
                     cmd == SW_SHOW) &&
                    !(rec->exStyle & WS_EX_NOACTIVATE) && !rec->minimized;
    if (activate) {
        nativeActivate(*rec);
        if (isHeadless()) setFocus(hwnd);
    }
    return wasVisible;
}

// Handlers that run on the way may destroy the window, so it is checked again before showing or
// hiding, and the result says whether it still exists.
bool UIPlatform::setWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx,
                              int32_t cy, UINT flags) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) rec->topmost = true, rec->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST) rec->topmost = false, rec->exStyle &= ~WS_EX_TOPMOST;
        table_.raise(hwnd);
    }
    RECT target = rec->window;
    // The move keeps the size, and the size is then measured from the moved corner: {10, 10, 110,
    // 60} with 50, 20, 200, 80 becomes {50, 20, 150, 70} and then {50, 20, 250, 100}. A negative
    // size counts as 0.
    if (!(flags & SWP_NOMOVE)) target = offsetRect(target, x - target.left, y - target.top);
    if (!(flags & SWP_NOSIZE)) {
        target.right = target.left + std::max(cx, 0);
        target.bottom = target.top + std::max(cy, 0);
    }
    if (target != rec->window) {
        if (rec->maximized || rec->minimized) {
            rec->restored = target;  // a moved maximised window keeps its state
        } else {
            applyGeometry(*rec, target, flags, false);
        }
    } else {
        // Nothing moved, but the z-order or the topmost flag may have changed, and the native side
        // still has to learn of it.
        nativeUpdate(*rec);
    }
    if ((flags & SWP_SHOWWINDOW) && isWindow(hwnd))
        showWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) && isWindow(hwnd)) showWindow(hwnd, SW_HIDE);
    return isWindow(hwnd);
}

bool UIPlatform::moveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height,
                            bool repaint) {
    if (!setWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return false;
    if (repaint) invalidateRect(hwnd, nullptr, true);
    return true;
}

// True means the window exists and the activation was asked for, not that it was granted. A
// headless backend has no window system to answer, so the focus is recorded here.
bool UIPlatform::setForegroundWindow(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    table_.raise(hwnd);
    nativeActivate(*rec);
    if (isHeadless()) setFocus(hwnd);
    return true;
}

bool UIPlatform::takeKeyboard(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec || !rec->visible) return false;
    nativeTakeKeyboard(*rec);
    setFocus(hwnd);
    return focus_ == hwnd;
}

namespace {
// Turns the table's optional answers into the user32 form of a bool and an out pointer; on failure
// the caller's value stays untouched.
template <class T>
bool answer(const std::optional<T>& value, T* out) {
    if (!value || !out) return false;
    *out = *value;
    return true;
}
}  // namespace

bool UIPlatform::getWindowRect(HWND hwnd, RECT* rect) const {
    return answer(table_.windowRect(hwnd), rect);
}
bool UIPlatform::getClientRect(HWND hwnd, RECT* rect) const {
    return answer(table_.clientRect(hwnd), rect);
}
bool UIPlatform::getRestoredRect(HWND hwnd, RECT* rect) const {
    return answer(table_.restoredRect(hwnd), rect);
}
bool UIPlatform::isWindowVisible(HWND hwnd) const { return table_.isVisible(hwnd); }

// Returns whether the window was disabled before, so a caller can restore that state later. False
// stands for an enabled window and for an unknown one.
bool UIPlatform::enableWindow(HWND hwnd, bool enable) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    const bool wasDisabled = !rec->enabled;
    rec->enabled = enable;
    // A window disabled under the pointer's press must not keep it.
    if (!enable && capture_ == hwnd) releaseCapture();
    return wasDisabled;
}

bool UIPlatform::isWindowEnabled(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec && rec->enabled;
}

HWND UIPlatform::getParent(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec ? rec->parent : nullptr;
}
bool UIPlatform::isIconic(HWND hwnd) const { return table_.isIconic(hwnd); }
bool UIPlatform::isZoomed(HWND hwnd) const { return table_.isZoomed(hwnd); }
bool UIPlatform::isTopmost(HWND hwnd) const { return table_.isTopmost(hwnd); }
DWORD UIPlatform::getStyle(HWND hwnd) const { return table_.style(hwnd); }
DWORD UIPlatform::getExStyle(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec ? rec->exStyle : 0;
}

// The state bits can only switch maximised or minimised on: a style without them leaves the state
// as it is, and WS_VISIBLE is ignored. The window gets no size message from here.
void UIPlatform::setStyle(HWND hwnd, DWORD style) {
    WindowRec* rec = find(hwnd);
    if (!rec) return;
    rec->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    if (style & WS_MAXIMIZE) rec->maximized = true;
    if (style & WS_MINIMIZE) rec->minimized = true;
    nativeUpdate(*rec);
}

std::wstring UIPlatform::getWindowText(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    return rec ? rec->title : std::wstring();
}

bool UIPlatform::setWindowText(HWND hwnd, const std::wstring& text) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    rec->title = text;
    nativeUpdate(*rec);
    return true;
}

// With the client area at 104, 124 on the screen, the point 5, 5 becomes 109, 129; screenToClient
// undoes it.
bool UIPlatform::clientToScreen(HWND hwnd, POINT* pt) const {
    std::optional<POINT> origin = table_.clientOrigin(hwnd);
    if (!origin || !pt) return false;
    pt->x += origin->x;
    pt->y += origin->y;
    return true;
}

bool UIPlatform::screenToClient(HWND hwnd, POINT* pt) const {
    std::optional<POINT> origin = table_.clientOrigin(hwnd);
    if (!origin || !pt) return false;
    pt->x -= origin->x;
    pt->y -= origin->y;
    return true;
}

// A null rect means the whole client area. The rect is clipped to that area, and one that falls
// outside it succeeds without marking anything.
bool UIPlatform::invalidateRect(HWND hwnd, const RECT* rect, bool) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    RECT all{0, 0, rectWidth(rec->client), rectHeight(rec->client)};
    RECT r = rect ? intersectRect(*rect, all) : all;
    if (!isRectEmpty(r)) nativeInvalidate(*rec, r);
    return true;
}

bool UIPlatform::validateRect(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    nativeValidate(*rec);
    return true;
}

void UIPlatform::updateWindow(HWND hwnd) {
    MSG m;
    // Only the dirty state of this window matters; other windows keep theirs.
    if (find(hwnd) && nativeNextPaint(&m) && m.hwnd == hwnd) dispatchMessage(m);
}

// rcPaint is emptied first, so it is defined even if the backend sets nothing. endPaint does
// nothing for a null hdc, so the two can be paired without checking.
HDC UIPlatform::beginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowRec* rec = find(hwnd);
    if (!rec || !ps) return nullptr;
    ps->rcPaint = {};
    ps->hdc = nativeBeginPaint(*rec, &ps->rcPaint);
    return ps->hdc;
}

void UIPlatform::endPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    WindowRec* rec = find(hwnd);
    if (rec && ps && ps->hdc) nativeEndPaint(*rec, ps->hdc);
}

// Calls the procedure directly on the caller's thread, past the queue. A window that is gone
// answers 0, which WM_NCCREATE reads as a refusal but WM_CREATE as success, so callers that need
// the window look it up afterwards.
LRESULT UIPlatform::sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRec* rec = find(hwnd);
    if (!rec || !rec->proc) return 0;
    return rec->proc(hwnd, msg, wParam, lParam);
}

// The handle is not checked. A message for a window that has gone by the time it is dispatched
// ends in sendMessage with 0.
bool UIPlatform::postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    queue_.post({hwnd, msg, wParam, lParam});
    return true;
}

bool UIPlatform::postThreadMessage(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    // One UI thread owns the one queue; a thread id of 0 names no thread.
    if (threadId == 0) return false;
    // Goes out without a window, and dispatchMessage ignores such messages: the loop has to act on
    // it itself.
    return postMessage(nullptr, msg, wParam, lParam);
}

void UIPlatform::postQuitMessage(int exitCode) { queue_.postQuit(exitCode); }

bool UIPlatform::takeMessage(MSG* msg, bool remove) {
    // Posted messages first, then paint, then timers, as the system orders them.
    if (queue_.takePosted(msg, remove)) {
        // The translator hears of a message only when it leaves the queue, so one that is peeked
        // at first and taken later is not counted twice.
        if (remove) translator_.noteTaken(*msg);
        return true;
    }
    return nativeNextPaint(msg) || queue_.takeTimer(msg, remove);
}

bool UIPlatform::peekMessage(MSG* msg, bool remove) {
    nativePump();
    return takeMessage(msg, remove);
}

// Loops because nativeWait may return with nothing to take. For WM_QUIT the message is still
// filled in, with the exit code in wParam.
bool UIPlatform::getMessage(MSG* msg) {
    for (;;) {
        nativePump();
        if (takeMessage(msg, true)) return msg->message != WM_QUIT;
        nativeWait();
    }
}

LRESULT UIPlatform::dispatchMessage(const MSG& msg) {
    if (!msg.hwnd) return 0;
    return sendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int UIPlatform::dispatchPending() {
    int n = 0;
    MSG m;
    while (peekMessage(&m, true)) {
        if (m.message == WM_QUIT) {
            // Taking the message removed it, so it is posted again with its exit code for the
            // outer loop. Without the break this loop would take it again and never end. It is not
            // counted.
            postQuitMessage(static_cast<int>(m.wParam));  // leave it for the loop
            break;
        }
        dispatchMessage(m);
        ++n;
    }
    return n;
}

LRESULT UIPlatform::defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Zero here would make createWindowEx give up the window.
        case WM_NCCREATE:
        case WM_NCACTIVATE:
            return 1;
        case WM_NCCALCSIZE: {
            const WindowRec* rec = find(hwnd);
            RECT in = rec ? frameInsets(*rec) : RECT{};
            // Both forms of the message put a RECT to shrink behind lParam: the first of the
            // params when wParam is set, else the rect itself.
            RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(lParam);
            if (r) *r = {r->left + in.left, r->top + in.top, r->right - in.right, r->bottom - in.bottom};
            return 0;
        }
        case WM_CLOSE:
            destroyWindow(hwnd);
            return 0;
        case WM_PAINT:
            // An unpainted window has to be marked as done, or its paint would come up again on
            // every round of the loop.
            validateRect(hwnd);
            return 0;
        case WM_SETCURSOR:
            setCursor(cursorFromId(IDC_ARROW));
            return 1;
        case WM_MOUSEACTIVATE:
            return 1;  // MA_ACTIVATE
        case WM_NCLBUTTONDOWN: {
            // The coordinates are signed, as a monitor left of or above the primary one has
            // negative ones. An lParam of 0 means no point was given, so a press at exactly 0, 0
            // is measured from the pointer's present place.
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const POINT* press = lParam ? &at : nullptr;
            if (wParam == static_cast<WPARAM>(HTCAPTION)) beginMoveLoop(hwnd, press);
            // A maximised window has no borders to drag.
            else if (!isZoomed(hwnd)) beginSizeLoop(hwnd, static_cast<int>(wParam), press);
            return 0;
        }
        default:
            return 0;
    }
}

UINT_PTR UIPlatform::setTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) {
    return queue_.setTimer(hwnd, id, intervalMs);
}

bool UIPlatform::killTimer(HWND hwnd, UINT_PTR id) { return queue_.killTimer(hwnd, id); }

void UIPlatform::nativeGeometryChanged(HWND hwnd, const RECT& window, const RECT& client,
                                       bool maximized, bool minimized) {
    WindowRec* rec = find(hwnd);
    if (!rec) return;
    bool stateChange = rec->maximized != maximized || rec->minimized != minimized;
    // Ends the round trip: a report that matches what applyGeometry recorded is dropped, so the
    // window is not told twice. While the window stays minimised, new rects are ignored.
    if (!stateChange && (minimized || (window == rec->window && client == rec->client))) return;
    // Only the step out of the normal state saves the rect; from maximised to minimised the
    // earlier one stays.
    if (!rec->maximized && !rec->minimized && (maximized || minimized)) rec->restored = rec->window;
    rec->maximized = maximized;
    rec->minimized = minimized;
    RECT oldClient = rec->client;
    // A minimised window keeps its last rects, which an SW_RESTORE to the maximised state goes
    // back to.
    if (!minimized) {
        rec->window = window;
        rec->client = client;
    }
    notifyGeometry(hwnd, oldClient, SWP_NOZORDER | SWP_NOACTIVATE, stateChange);
}
