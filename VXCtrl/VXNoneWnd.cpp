/*
 * Places pop-ups next to an anchor rect or a point and shows them above other windows without
 * activating them. The placement functions are pure arithmetic on the anchor, the wanted size and
 * the area to stay in. The window methods measure the root view, choose the area, and pass the
 * resulting rect to show or setRect, so a root view must be set before them.
 */
#include "VXCtrl/VXNoneWnd.h"

#include <utility>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"

namespace {
int32_t midX(const RECT& r) { return r.left + (r.right - r.left) / 2; }
int32_t midY(const RECT& r) { return r.top + (r.bottom - r.top) / 2; }
}  // namespace

namespace PopPlacement {
namespace {
// Orders the edges, then shifts the rect without resizing it. Left and top are the edges brought
// inside: -50 to 150 in an area starting at 0 becomes 0 to 200.
RECT intoArea(RECT r, const RECT& area) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left < area.left) r = offsetRect(r, area.left - r.left, 0);
    if (r.top < area.top) r = offsetRect(r, 0, area.top - r.top);
    return r;
}
}  // namespace

// Prefers below the anchor and left-aligned, then above and right-aligned. With an anchor from 670
// to 700, height 400 and an area from 0 to 1040, below would end at 1100, so the result spans 270
// to 670.
RECT roundTopBottom(const RECT& a, SIZE s, const RECT& area) {
    RECT r{};
    if (a.left + s.cx <= area.right) r.left = a.left, r.right = a.left + s.cx;
    else if (a.right - s.cx >= area.left) r.right = a.right, r.left = a.right - s.cx;
    else if (midX(a) < midX(area)) r.right = area.right, r.left = area.right - s.cx;
    else r.left = a.left, r.right = a.left + s.cx;
    if (a.bottom + s.cy < area.bottom) r.top = a.bottom, r.bottom = a.bottom + s.cy;
    else if (a.top - s.cy >= area.top) r.bottom = a.top, r.top = a.top - s.cy;
    else if (midY(a) < midY(area)) r.bottom = area.bottom, r.top = area.bottom - s.cy;
    else r.top = a.bottom, r.bottom = a.bottom + s.cy;
    return intoArea(r, area);
}

// Goes to the right of the anchor, or to its left if the right lacks room: anchor 1600 to 1800,
// width 200 and area edge 1920 give 1400 to 1600.
RECT beside(const RECT& a, SIZE s, const RECT& area) {
    RECT r{};
    if (a.right + s.cx > area.right) r.right = a.left, r.left = a.left - s.cx;
    else r.left = a.right, r.right = a.right + s.cx;
    if (a.top + s.cy > area.bottom) r.bottom = a.bottom, r.top = a.bottom - s.cy;
    else r.top = a.top, r.bottom = a.top + s.cy;
    return r;
}

RECT atPoint(POINT p, const RECT& a, SIZE s, const RECT& area) {
    RECT r{};
    // Flips only if the point also lies in the far half, where the other side has more room.
    if (p.x + s.cx > area.right && p.x > midX(area)) r.right = p.x, r.left = p.x - s.cx;
    else r.left = p.x, r.right = p.x + s.cx;
    if (p.y + s.cy > area.bottom && p.y > midY(area)) r.bottom = a.top, r.top = a.top - s.cy;
    else r.top = p.y, r.bottom = p.y + s.cy;
    return intoArea(r, area);
}
}  // namespace PopPlacement

void VXNoneWnd::show(const RECT& rect) {
    UIPlatform& p = UIPlatform::get();
    if (m_hwnd) {
        p.setWindowPos(m_hwnd, HWND_TOPMOST, rect.left, rect.top, rectWidth(rect), rectHeight(rect),
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
    } else {
        VXAppBase* app = VXAppBase::getApp();
        int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
        if (!isRectEmpty(rect)) x = rect.left, y = rect.top, w = rectWidth(rect), h = rectHeight(rect);
        if (app)
            app->uiThread().createWnd(this, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"VexoPopWnd", L"",
                                      WS_POPUP, x, y, w, h, nullptr);
        // createWnd sets m_hwnd by way of WM_NCCREATE, so null here means that creation failed.
        if (!m_hwnd) {
            VX_ASSERT_FAIL();
            return;
        }
        // The window was created without WS_VISIBLE. This call shows it; the zeros are ignored
        // because of the no-move and no-size flags.
        p.setWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        onSize(rect);
    }
    onShowWnd(true);
}

void VXNoneWnd::showRoundTopBottom(const RECT& anchor, VXWnd* parent, uint32_t flags) {
    if (!m_root) {
        VX_ASSERT_FAIL();
        return;
    }
    // The resolution comes first, since getSize measures with it.
    takeDpiOf(parent);
    SIZE size = m_root->getSize(rectWidth(anchor), 0);
    // Bit 1 forces the anchor's width; bit 2 keeps the pop-up within the parent's window instead
    // of the monitor's work area.
    if (flags & 1) size.cx = rectWidth(anchor);
    UIPlatform& p = UIPlatform::get();
    RECT area{};
    if ((flags & 2) && parent && parent->getHWND()) p.getWindowRect(parent->getHWND(), &area);
    else area = p.monitorFromPoint({midX(anchor), midY(anchor)}).rcWork;
    show(PopPlacement::roundTopBottom(anchor, size, area));
}

// Measures again and moves the window without showing it.
void VXNoneWnd::moveRoundTopBottom(const RECT& anchor, bool anchorWidth) {
    if (!m_root) {
        VX_ASSERT_FAIL();
        return;
    }
    SIZE size = m_root->getSize(0, 0);
    if (anchorWidth) size.cx = rectWidth(anchor);
    RECT area = UIPlatform::get().monitorFromPoint({midX(anchor), midY(anchor)}).rcWork;
    setRect(PopPlacement::roundTopBottom(anchor, size, area));
}
