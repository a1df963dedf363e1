// Input state of the window system: capture, focus, the cursor, pointer tracking and
// the delivery of native input as posted messages.

#include <type_traits>

#include "Platform/UI/UIPlatform.h"

// The enabled check looks at the window that reported the input, before focus or capture picks
// another target. A leave still passes a disabled window because deliverLeave must clear
// pointerWnd_ and settle a pending leave request. An unknown handle passes too, and the handler it
// reaches decides what to do.
void UIPlatform::deliverInput(HWND hwnd, const NativeInput& input) {
    // A disabled window hears nothing but the pointer leaving.
    if (const WindowRec* rec = find(hwnd);
        rec && !rec->enabled && !std::holds_alternative<NativeLeaveEvent>(input))
        return;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, NativeKeyEvent>) deliverKey(hwnd, e);
            else if constexpr (std::is_same_v<E, NativeButtonEvent>) deliverButton(hwnd, e);
            else if constexpr (std::is_same_v<E, NativeMotionEvent>) deliverMotion(hwnd, e);
            else if constexpr (std::is_same_v<E, NativeScrollEvent>) deliverScroll(hwnd, e);
            else deliverLeave(hwnd);
        },
        input);
}

// A null or unknown handle changes nothing, so capture is dropped through releaseCapture. capture_
// already names the new owner when the old one gets WM_CAPTURECHANGED, and taking capture again
// for the same window sends no message.
HWND UIPlatform::setCapture(HWND hwnd) {
    HWND prev = capture_;
    WindowRec* rec = find(hwnd);
    if (!rec) return prev;
    capture_ = hwnd;
    nativeCapture(rec);
    if (prev && prev != hwnd) sendMessage(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return prev;
}

// capture_ is cleared before the message goes out, so a handler that calls releaseCapture again
// finds no owner and the notification does not recurse.
bool UIPlatform::releaseCapture() {
    HWND prev = capture_;
    capture_ = nullptr;
    nativeCapture(nullptr);
    if (prev) sendMessage(prev, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND UIPlatform::setFocus(HWND hwnd) {
    HWND prev = focus_;
    if (hwnd && !find(hwnd)) return prev;
    if (hwnd == prev) return prev;
    focus_ = hwnd;
    if (prev && find(prev)) sendMessage(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the new window, so both are
    // checked again. Without this, a window that has already lost the focus would hear WM_SETFOCUS
    // last.
    if (hwnd && focus_ == hwnd && find(hwnd)) {
        nativeFocus(*find(hwnd));
        sendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    }
    return prev;
}

// A focus gain that setFocus has already recorded stops at the first test, so the window does not
// hear WM_SETFOCUS twice. A loss counts only for the current holder; a late one for an earlier
// window is ignored.
void UIPlatform::nativeFocusChanged(HWND hwnd, bool focused) {
    if (focused) {
        if (focus_ == hwnd || !find(hwnd)) return;
        HWND prev = focus_;
        focus_ = hwnd;
        if (prev && find(prev)) sendMessage(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (focus_ == hwnd) sendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    } else if (focus_ == hwnd) {
        focus_ = nullptr;
        // Keys held now may be released while another program has the focus, and that release
        // would not arrive here.
        translator_.releaseAllKeys();
        sendMessage(hwnd, WM_KILLFOCUS, 0, 0);
    }
}

void UIPlatform::notifyAppActivation(bool active) {
    for (HWND h : allWindows()) sendMessage(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

bool UIPlatform::trackMouseLeave(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec) return false;
    if (pointerWnd_ != hwnd) {
        // The pointer is already elsewhere: the leave is due at once.
        postMessage(hwnd, WM_MOUSELEAVE, 0, 0);
        return true;
    }
    // The request serves once: deliverLeave clears the flag when it posts WM_MOUSELEAVE, and the
    // window must ask again for the next one.
    rec->trackLeave = true;
    return true;
}

bool UIPlatform::getCursorPos(POINT* pt) const {
    if (!pt) return false;
    *pt = pointerScreen_;
    return true;
}

HCURSOR UIPlatform::setCursor(HCURSOR cursor) {
    HCURSOR prev = cursor_;
    cursor_ = cursor;
    if (cursor != prev) nativeSetCursor(find(pointerWnd_), cursor);
    return prev;
}


void UIPlatform::deliverButton(HWND hwnd, NativeButtonEvent e) {
    if (!find(hwnd)) return;
    if (moveLoopButton(hwnd, e)) return;
    HWND target = hwnd;
    if (capture_ && capture_ != hwnd && find(capture_)) {
        // Captured input goes to the capture window, in its client coordinates.
        POINT p{e.x, e.y};
        clientToScreen(hwnd, &p);
        screenToClient(capture_, &p);
        e.x = p.x, e.y = p.y;
        target = capture_;
    }
    e.window = reinterpret_cast<uintptr_t>(target);
    for (const MSG& m : translator_.translateButton(e)) postInput(target, m);
    queue_.wake();
}

void UIPlatform::deliverMotion(HWND hwnd, const NativeMotionEvent& e) {
    if (!find(hwnd)) return;
    if (moveLoopMotion(hwnd, e)) return;
    POINT screen{e.x, e.y};
    clientToScreen(hwnd, &screen);
    // No move without movement, as on Windows (a press reports its point again).
    if (hwnd == pointerWnd_ && screen == pointerScreen_) return;
    // Stored before any message is sent, so a WM_SETCURSOR handler calling getCursorPos reads the
    // new position.
    pointerScreen_ = screen;
    if (pointerWnd_ != hwnd) {
        // deliverLeave sets pointerWnd_ to null, so the new window must be recorded after this
        // call.
        if (pointerWnd_) deliverLeave(pointerWnd_);
        pointerWnd_ = hwnd;
    }
    HWND target = capture_ && find(capture_) ? capture_ : hwnd;
    POINT p = screen;
    screenToClient(target, &p);
    // The cursor is chosen before the move is seen, as on Windows.
    if (!sendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) &&
        find(target))
        setCursor(cursorFromId(IDC_ARROW));
    // The WM_SETCURSOR handler runs synchronously and may destroy the target.
    if (!find(target)) return;
    MSG m = translator_.translateMotion({p.x, p.y, e.modifiers});
    postInput(target, m);
    queue_.wake();
}

void UIPlatform::deliverScroll(HWND hwnd, const NativeScrollEvent& e) {
    HWND target = capture_ && find(capture_) ? capture_ : hwnd;
    if (!find(target)) return;
    for (const MSG& m : translator_.translateScroll(e)) postInput(target, m);
    queue_.wake();
}

// While the window holds the capture no leave is posted and trackLeave stays set, so the request
// survives for a later leave. pointerWnd_ is cleared in either case.
void UIPlatform::deliverLeave(HWND hwnd) {
    if (pointerWnd_ == hwnd) pointerWnd_ = nullptr;
    WindowRec* rec = find(hwnd);
    if (!rec || !rec->trackLeave || capture_ == hwnd) return;
    rec->trackLeave = false;
    postMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

