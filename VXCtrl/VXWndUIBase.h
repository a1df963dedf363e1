#pragma once
// A view that owns its own top-level window as a member and is that window's root
// view: drop-down lists, the about box, field lists. Going away, it first takes itself
// and its subtree out of the window, then destroys the window, then itself.

#include <utility>

#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

template <class V, class W = VXWnd>
class VXWndUIBase : public V {
public:
    template <class... Args>
    explicit VXWndUIBase(Args&&... args) : V(std::forward<Args>(args)...) {
        m_wnd.setRoot(this);
    }
    ~VXWndUIBase() override {
        // The window must not release its root: the root is this very object.
        if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
        m_wnd.destroyWnd();
    }

    W& wnd() { return m_wnd; }
    const W& wnd() const { return m_wnd; }

private:
    W m_wnd;
};
