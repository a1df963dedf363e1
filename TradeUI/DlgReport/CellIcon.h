#pragma once
// An icon drawn centred in a grid cell at the window's scale, and the test of
// a point against it: the delete icons of the dialogs' line grids.

#include <memory>

#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/VXWnd.h"

// The icon's rectangle centred in `cell`; empty without an icon.
inline RECT cellIconRect(const VXBitmap* icon, const RECT& cell, const VXWnd* wnd) {
    if (!icon) return RECT{};
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const int w = static_cast<int>(static_cast<float>(icon->getWidth()) * sx);
    const int h = static_cast<int>(static_cast<float>(icon->getHeight()) * sy);
    const int left = (cell.left + cell.right - w) / 2, top = (cell.top + cell.bottom - h) / 2;
    return RECT{left, top, left + w, top + h};
}

inline bool cellIconHit(const VXBitmap* icon, const RECT& cell, const VXWnd* wnd, POINT pt) {
    const RECT r = cellIconRect(icon, cell, wnd);
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}
