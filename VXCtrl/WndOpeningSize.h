#pragma once
// A top-level window's outer size as it opens at its scale: its content's,
// with the frame of a framed window. Shared by the window's creation and a
// resolution change, which gives a fixed-size window that size anew.

#include <cstdint>

#include "VXCtrl/VXWnd.h"

inline SIZE wndOpeningSize(VXWnd& wnd, uint32_t style) {
    SIZE size = wnd.getInitSize();
    if ((style & 0xFF) == VXWndStyle::Framed) {
        size.cx += static_cast<int32_t>(16 * wnd.getScaleX());
        size.cy += static_cast<int32_t>(48 * wnd.getScaleY());
    }
    return size;
}
