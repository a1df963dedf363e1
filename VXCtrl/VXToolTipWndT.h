#pragma once
// A tool tip: a view that is the root of its own borderless window, opened
// just above or below the rectangle it explains and closed when the mouse
// leaves that rectangle. The window is made on the first show and kept for the
// next; the view sizes it through its preferred size.

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXNoneWnd.h"
#include "VXCtrl/VXWndUIBase.h"

template <class V>
class VXToolTipWndT : public VXWndUIBase<V, VXNoneWnd> {
public:
    using VXWndUIBase<V, VXNoneWnd>::VXWndUIBase;

    // Opens next to the anchor (screen coordinates) in the DPI of the window
    // the anchor belongs to; an open tip moves and repaints.
    void showTip(const RECT& anchor, VXWnd* parent) {
        this->wnd().showRoundTopBottom(anchor, parent, 0);
        this->repaint();
    }
    void closeTip() {
        HWND h = this->wnd().getHWND();
        if (h && UIPlatform::get().isWindowVisible(h)) UIPlatform::get().showWindow(h, SW_HIDE);
    }
    bool isTipShown() const {
        HWND h = this->wnd().getHWND();
        return h && UIPlatform::get().isWindowVisible(h);
    }
};
