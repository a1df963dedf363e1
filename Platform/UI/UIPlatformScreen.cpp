// The screen side of the window system: rectangle helpers, monitors and their DPI, and
// what a change of the monitor list does to open windows.

#include <algorithm>
#include <climits>

#include "Platform/UI/UIPlatform.h"

namespace {
int64_t distanceToRect(const RECT& r, POINT p) {
    int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}
}  // namespace

RECT intersectRect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return isRectEmpty(r) ? RECT{} : r;
}

RECT unionRect(const RECT& a, const RECT& b) {
    if (isRectEmpty(a)) return b;
    if (isRectEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT offsetRect(const RECT& r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

MonitorInfo UIPlatform::monitorFromPoint(POINT pt) const {
    auto mons = monitors();
    if (mons.empty()) return {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, getDpiForSystem(), true};
    const MonitorInfo* best = &mons[0];
    int64_t bestDist = INT64_MAX;
    for (auto& m : mons) {
        int64_t d = distanceToRect(m.rcMonitor, pt);
        if (d < bestDist) bestDist = d, best = &m;
    }
    return *best;
}

MonitorInfo UIPlatform::monitorFromRect(const RECT& r) const {
    auto mons = monitors();
    int64_t bestArea = 0;
    const MonitorInfo* best = nullptr;
    for (auto& m : mons) {
        RECT i = intersectRect(r, m.rcMonitor);
        int64_t area = int64_t(rectWidth(i)) * rectHeight(i);
        if (area > bestArea) bestArea = area, best = &m;
    }
    if (best) return *best;
    return monitorFromPoint({r.left + rectWidth(r) / 2, r.top + rectHeight(r) / 2});
}

MonitorInfo UIPlatform::monitorFromWindow(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    if (!rec) return monitorFromPoint({0, 0});
    return monitorFromRect(rec->minimized ? rec->restored : rec->window);
}

MonitorInfo UIPlatform::primaryMonitor() const {
    auto mons = monitors();
    for (auto& m : mons)
        if (m.primary) return m;
    return monitorFromPoint({0, 0});
}

uint32_t UIPlatform::getDpiForWindow(HWND hwnd) const {
    if (!find(hwnd)) return getDpiForSystem();
    return monitorFromWindow(hwnd).dpi;
}

namespace {
// The rect moved (and shrunk when it must) to lie inside the area.
RECT placeInside(const RECT& r, const RECT& area) {
    int32_t w = std::min(rectWidth(r), rectWidth(area)), h = std::min(rectHeight(r), rectHeight(area));
    int32_t left = std::clamp(r.left, area.left, area.right - w);
    int32_t top = std::clamp(r.top, area.top, area.bottom - h);
    return {left, top, left + w, top + h};
}
}  // namespace

void UIPlatform::monitorsChanged() {
    std::vector<MonitorInfo> mons = monitors();
    if (mons.empty()) return;  // a display between two configurations reports none
    for (HWND h : allWindows()) {
        WindowRec* rec = find(h);
        if (!rec) continue;
        bool normal = !rec->maximized && !rec->minimized;
        RECT place = normal ? rec->window : rec->restored;
        bool seen = std::any_of(mons.begin(), mons.end(), [&](const MonitorInfo& m) {
            return !isRectEmpty(intersectRect(place, m.rcMonitor));
        });
        if (!seen) place = placeInside(place, monitorFromRect(place).rcWork);
        if (normal) {
            if (place != rec->window) applyGeometry(*rec, place, SWP_NOZORDER | SWP_NOACTIVATE, false);
            continue;
        }
        rec->restored = place;
        if (rec->maximized && !rec->minimized) {
            RECT work = monitorFromRect(place).rcWork;
            if (work != rec->window) applyGeometry(*rec, work, SWP_NOZORDER | SWP_NOACTIVATE, true);
        }
    }
    // Each top-level window hears the resolution of the monitor it is on now (one it
    // has already keeps it). Without it a window kept drawing at the old scale, and a
    // box opened over it took the new one.
    for (HWND h : allWindows()) {
        const WindowRec* rec = find(h);
        if (!rec || rec->destroying || (rec->style & WS_CHILD)) continue;
        const uint32_t dpi = getDpiForWindow(h);
        sendMessage(h, WM_DPICHANGED, dpi | (dpi << 16), 0);
    }
}

