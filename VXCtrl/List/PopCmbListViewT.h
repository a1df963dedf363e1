#pragma once
// A drop-down list of class L in its own pop-up window, opened below (or,
// without room, above) any view, for owners that are no combo: the list is
// built as L(nullptr, listener) and a clicked row reaches the listener.

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWndUIBase.h"

template <class L>
class PopCmbListViewT {
public:
    explicit PopCmbListViewT(VXListView::INotify* listener) : m_list(nullptr, listener) {}

    L& list() { return m_list; }
    VXPopWnd& wnd() { return m_list.wnd(); }
    bool isShown() const {
        HWND h = m_list.wnd().getHWND();
        return h && UIPlatform::get().isWindowVisible(h);
    }
    // Shows the list as wide as the anchor view, under it.
    void show(VXUIBase& anchor) { showAt(anchor, anchor.getRect()); }
    // Shows the list as wide as a rectangle of the view's window (a grid cell), under it.
    void showAt(VXUIBase& view, const RECT& rect) {
        VXWnd* wnd = view.getWnd();
        if (!wnd || !wnd->getHWND()) return;
        m_list.onBeforeShow();
        m_list.wnd().showRoundTopBottom(view.mapWndToScreen(rect), wnd, 1);
        m_list.onAfterShow();
    }
    void close() { m_list.wnd().postClose(); }

private:
    VXWndUIBase<L, VXPopWnd> m_list;
};
