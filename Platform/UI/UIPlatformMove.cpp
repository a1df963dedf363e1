// Window placement by the user: the caption move loop, the stacking walk for the window
// under the pointer, and layered windows.

#include "Platform/UI/UIPlatform.h"

#include <algorithm>

namespace {
// The rect after a border drag by (dx, dy): the named edges move, and a side
// that would pass the minimum stops there with the opposite edge in place.
RECT sizedRect(const RECT& start, int hit, int dx, int dy, SIZE min) {
    RECT r = start;
    const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    if (left) r.left = std::min(start.left + dx, start.right - min.cx);
    if (right) r.right = std::max(start.right + dx, start.left + min.cx);
    if (top) r.top = std::min(start.top + dy, start.bottom - min.cy);
    if (bottom) r.bottom = std::max(start.bottom + dy, start.top + min.cy);
    return r;
}
}  // namespace

bool UIPlatform::beginMoveLoop(HWND hwnd, const POINT* press) {
    return beginLoop(hwnd, static_cast<int>(HTCAPTION), press);
}

bool UIPlatform::beginSizeLoop(HWND hwnd, int hit, const POINT* press) {
    if (hit < HTLEFT || hit > HTBOTTOMRIGHT) return false;
    return beginLoop(hwnd, hit, press);
}

LPARAM UIPlatform::pressParam(HWND hwnd, POINT client) const {
    if (!clientToScreen(hwnd, &client)) return 0;
    return MAKELPARAM(client.x, client.y);
}

bool UIPlatform::beginLoop(HWND hwnd, int hit, const POINT* press) {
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
    const POINT p = press ? *press : pointerScreen_;
    moveLoop_ = MoveLoop{hwnd, {p.x - rec->window.left, p.y - rec->window.top}, hit, rec->window, p};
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
    if (moveLoop_->hit == HTCAPTION) {
        setWindowPos(moved, nullptr, screen.x - moveLoop_->offset.x, screen.y - moveLoop_->offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    MINMAXINFO mmi{};
    sendMessage(moved, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    const SIZE min{std::max<int32_t>(mmi.ptMinTrackSize.x, 1), std::max<int32_t>(mmi.ptMinTrackSize.y, 1)};
    const RECT r = sizedRect(moveLoop_->start, moveLoop_->hit, screen.x - moveLoop_->press.x,
                             screen.y - moveLoop_->press.y, min);
    if (!find(moved)) return true;
    setWindowPos(moved, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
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
