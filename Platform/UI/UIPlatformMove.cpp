// Window placement by the user: the caption move loop, the stacking walk for the window
// under the pointer, and layered windows.

#include "Platform/UI/UIPlatform.h"

bool UIPlatform::beginMoveLoop(HWND hwnd) {
    WindowRec* rec = find(hwnd);
    if (!rec || moveLoop_) return false;
    // The press that asks for the loop is handled after input delivered since: on a
    // loaded machine the release may be in already, its message queued behind. The drag
    // is over then, and a loop started now would follow the pointer with no button held
    // until some later release. The window hears a drag that ends where it began.
    if (translator_.getAsyncKeyState(VK_LBUTTON) >= 0) {
        sendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
        if (find(hwnd)) sendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
        return false;
    }
    POINT p = pointerScreen_;
    moveLoop_ = MoveLoop{hwnd, {p.x - rec->window.left, p.y - rec->window.top}};
    setCapture(hwnd);
    sendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    return true;
}

bool UIPlatform::moveLoopMotion(HWND hwnd, const NativeMotionEvent& e) {
    if (!moveLoop_) return false;
    POINT screen{e.x, e.y};
    if (e.root) screen = *e.root;
    else clientToScreen(hwnd, &screen);
    pointerScreen_ = screen;
    HWND moved = moveLoop_->hwnd;
    if (!find(moved)) {
        moveLoop_.reset();
        return false;
    }
    setWindowPos(moved, nullptr, screen.x - moveLoop_->offset.x, screen.y - moveLoop_->offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool UIPlatform::moveLoopButton(HWND hwnd, const NativeButtonEvent& e) {
    if (!moveLoop_) return false;
    if (e.root) pointerScreen_ = *e.root;
    else if (POINT p{e.x, e.y}; clientToScreen(hwnd, &p)) pointerScreen_ = p;
    // Other buttons are swallowed while the window moves, as in the system's loop. A
    // release still lets go of its button, so the next loop knows none is held.
    if (e.kind == NativeButtonKind::Release) translator_.translateButton(e);
    if (e.kind == NativeButtonKind::Release && e.button == 1) endMoveLoop();
    return true;
}

void UIPlatform::endMoveLoop() {
    if (!moveLoop_) return;
    HWND hwnd = moveLoop_->hwnd;
    moveLoop_.reset();
    if (capture_ == hwnd) releaseCapture();
    if (find(hwnd)) sendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void UIPlatform::setLayered(HWND hwnd, uint8_t alpha, std::vector<RECT> shape) {
    WindowRec* rec = find(hwnd);
    if (!rec) return;
    rec->layered = true;
    rec->layeredAlpha = alpha;
    rec->shape = std::move(shape);
    nativeLayeredUpdate(*rec);
}

std::vector<UIPlatform::StackEntry> UIPlatform::stacking() const {
    std::vector<StackEntry> out;
    for (HWND h : zOrder())
        if (const WindowRec* rec = find(h); rec && rec->visible && !rec->minimized) out.push_back({h, rec->window});
    return out;
}

HWND UIPlatform::windowBelowAt(HWND below, POINT pt) const {
    bool under = below == nullptr;
    for (const StackEntry& e : stacking()) {
        if (!under) {
            under = e.hwnd == below;
            continue;
        }
        if (!ptInRect(e.rect, pt)) continue;
        // Another program's window ends the search.
        return e.hwnd;
    }
    return nullptr;
}
