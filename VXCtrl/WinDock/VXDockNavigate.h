#pragma once
// The drop targets shown while a floating dock window is dragged by its caption: over
// the dock under the pointer, a cross of buttons (one ring of four bars per dock level,
// the centre button inside) in a layered window, and a translucent preview of the area a
// drop would fill. Releasing the caption over a target moves the window's dock tree into
// the tree under it and closes the floating window. One instance, on the UI thread.

#include <memory>
#include <vector>

#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WinDock/DockDropTargets.h"

class VXDockWnd;
class VXUIDock;

class VXDockNavigate {
public:
    // Layered top-level pop-ups created on demand; not DPI-aware (they follow the
    // screen's pixels).
    class AlphaWnd : public VXWnd {
    public:
        explicit AlphaWnd(VXUIBase* root) : VXWnd(root) {}
        virtual bool createLayered();
        bool isDpiAware() const override { return false; }
        // Places the window over a screen rect, topmost, without activating it.
        void place(const RECT& screen);
    };
    class CenterWnd : public AlphaWnd {
    public:
        CenterWnd();
        int rings = 1;
        bool centerButton = false;
        vxdock::DropHit highlighted;
        // What shows of the window: its bars and the centre button.
        std::vector<RECT> shape() const;
    };
    class RangeWnd : public AlphaWnd {
    public:
        RangeWnd();
    };

    static VXDockNavigate& getInstance();

    // A drag step of a floating window (WM_MOVE while its caption is dragged).
    void onDockMove(VXDockWnd* wnd);
    // The drag ended (caption released, double click, end of the move loop, pointer left
    // the frame): drops onto the marked dock, or leaves the window where it is.
    void onDockExitSizeMoveOrNCLUp();

    // What the drag shows now.
    VXDockLayout* target() const { return m_target; }
    VXUIDock* targetView() const { return m_targetView; }
    vxdock::DropKind dropKind() const { return m_kind; }
    VXDockLayout* marked() const { return m_marked; }
    CenterWnd* centerWnd() const { return m_center.get(); }
    RangeWnd* rangeWnd() const { return m_range.get(); }
    // Drops everything of the drag (the dragged window going away).
    void forget(VXDockWnd* wnd);

private:
    VXDockNavigate() = default;
    void clearTargets();
    void updateHighlight(POINT cursor);

    VXUIDock* m_targetView = nullptr;  // the view of the tree under the pointer
    VXDockLayout* m_target = nullptr;
    std::vector<VXDockLayout*> m_chain;  // the target's ancestors, nearest first
    VXDockWnd* m_dragged = nullptr;
    vxdock::DropKind m_kind = vxdock::kDropNone;
    std::unique_ptr<CenterWnd> m_center;
    VXDockLayout* m_marked = nullptr;
    std::unique_ptr<RangeWnd> m_range;
};
