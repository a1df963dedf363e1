#pragma once
// A framed list that lives as the root view of its own pop-up window and opens at the
// mouse cursor, inside the work area of the cursor's monitor: to the right of and below
// the cursor, flipped left or up when it would pass the far edge and the cursor lies in
// the far half. A menu taller than the work area is cut to it and scrolls.

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

namespace MenuPlacement {
// The rect of a menu of the size opened at the cursor in the work area.
RECT atCursor(POINT cursor, SIZE size, const RECT& area);
}  // namespace MenuPlacement

template <class L>
class VXMenuViewBaseT : public VXWndUIBase<L, VXPopWnd> {
public:
    using VXWndUIBase<L, VXPopWnd>::VXWndUIBase;

    // The list's own size (a grid: its columns) and the frame.
    SIZE getSize(int32_t width, int32_t height) override {
        const SIZE s = L::getSize(width, height);
        return SIZE{s.cx + 2, s.cy + 2};
    }
    // The one-pixel frame over the rows' edge.
    void draw(VXDC& dc, const RECT& clip) override {
        L::draw(dc, clip);
        if (const ViewStyle* s = this->getStyle()) dc.frameRect(this->getRect(), s->border);
    }

    // Shows the menu at the mouse cursor for the owner window (its DPI is taken over).
    void popupAtCursor(VXWnd* owner) {
        this->resetRows();
        if (owner) this->wnd().setDpi(owner->getDpiX());
        UIPlatform& p = UIPlatform::get();
        POINT cursor{};
        p.getCursorPos(&cursor);
        const RECT area = p.monitorFromPoint(cursor).rcWork;
        SIZE size = this->getSize(0, 0);
        RECT r = MenuPlacement::atCursor(cursor, size, area);
        if (rectHeight(r) < this->getRowsTotalHeight()) {
            // Cut to the work area: room for the scroll bar.
            size.cx = std::max(size.cx + this->getScrollBarWidth(), this->getMinSize().cx);
            r = MenuPlacement::atCursor(cursor, size, area);
            this->setRect(RECT{0, 0, rectWidth(r), rectHeight(r)});
            this->updateRows();
        }
        this->wnd().show(r);
    }
};
