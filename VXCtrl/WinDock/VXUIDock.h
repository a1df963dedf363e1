#pragma once
// The view that holds panels and arranges them by a dock tree (VXDockLayout): the main
// window's panel area and the root view of every floating dock window. The tree decides
// what is shown; this view places the panels of the shown tabs, gives every tab dock a
// moving tab strip, paints the split bars and the empty-dock hint, drags the bars and
// tears tabs off into floating windows.
//
// Ownership: the tree owns the panels (heap-made ones are deleted with their node); the
// view links the shown ones as its children and unlinks them before the tree lets go,
// so a panel is never released twice. Tab strips are this view's own heap children.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "VXCtrl/Tab/VXTabCtrl3Move.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/WinDock/VXDockLayout.h"

// The panel factory: makes a panel from its own layout object, or none, and may give it
// a title. Defined by the panel factory's table (UIBaseFactory.h), which the application
// fills and installs with VXUIDock::setPanelFactory; tests and the gallery install panel
// sets of their own.
VXUIBase* createUIBaseFromLayout(const JObj& layout, std::wstring& title);

class VXUIDock : public VXUIBase, public VXTabCtrlView::INotify {
public:
    // An empty dock, added to the parent.
    explicit VXUIDock(VXUIBase* parent = nullptr);
    // A dock showing a tree (a torn-off dock for a floating window).
    explicit VXUIDock(VXDockLayout::Ptr tree);
    ~VXUIDock() override;

    static void setPanelFactory(VXDockPanelFactory factory);
    // True while the view exists (drop targets keep plain pointers between moves).
    static bool isAlive(const VXUIDock* dock);

    // The kind of the tree's root: 100 to 104.
    int getTypeID() const override { return m_tree->kind(); }
    // Loads into an empty dock; a dock that holds something writes one record first.
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;

    VXDockLayout& tree() { return *m_tree; }
    // Hands the whole tree over (a drop), leaving this dock empty.
    VXDockLayout::Ptr takeTree();
    // Lays out the panels and strips again after the tree changed.
    void rebuild();

    // The deepest node under a point (client coordinates) that is not inside a tab
    // dock; null outside the view.
    VXDockLayout* findDockAt(POINT pt) const;
    // A node's rect in client coordinates (empty when it is not shown).
    RECT dockRect(const VXDockLayout* node) const;
    // Whether a node is in this view's tree.
    bool holds(const VXDockLayout* node) const;

    // Takes a dock out of the tree into a new floating window under the cursor, which
    // then follows the pointer as if its caption had been pressed.
    void floatDock(VXDockLayout* dock);
    // Removes a tab (the close button): the tree collapses as the kinds require, and a
    // floating window that lost its last tab closes.
    void closeTab(VXDockLayout* tabs, int index);

    void onSize() override { rebuild(); }
    // A new rect changes the arrangement the window layout saves.
    void onRectChanged() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    HCURSOR getCursor(POINT pt) override;
    SIZE getMinSize() override;

    // Tab strips of the tab docks.
    void onTabClicked(VXTabCtrlView* strip, int index, POINT pt, const RECT& tab) override;
    void onTabChanged(VXTabCtrlView* strip, int index) override;
    void onTabButtonClicked(VXTabCtrlView* strip, int kind) override;

    // Split bars in client coordinates, outermost first (tests drag them).
    struct Bar {
        VXDockLayout* split = nullptr;
        RECT bar;   // the bar itself
        RECT area;  // the split's whole rect
    };
    const std::vector<Bar>& bars() const { return m_bars; }
    class DockTabStrip;
    // The strip of a tab dock, or null; in a floating window also the caption strip of
    // a root that is no tab dock.
    DockTabStrip* stripOf(const VXDockLayout* tabs) const;

    // The root view of a floating window: the window has no frame of the window manager,
    // so this view draws its own, a sizing border and a caption strip on top (the root
    // tab dock's strip, else one naming the window) by which the window is dragged.
    bool isFloatingRoot() const;
    // The sizing border's hit code (HTLEFT to HTBOTTOMRIGHT) at a point, else 0.
    int borderHit(POINT pt) const;

private:
    void layoutNode(VXDockLayout* node, const RECT& rect);
    // Places a node's strip at the top of rect; gives the strip's bottom.
    int32_t placeStrip(VXDockLayout* node, const RECT& rect);
    DockTabStrip* stripFor(VXDockLayout* tabs);
    void applyRemoval(VXDockLayout::Removed& removed);
    // Ends a tab press: the strip's drag stops and the capture is let go.
    void endPress();
    // The window follows the pointer from a press at `pt` until the release, as if its
    // caption had been pressed: the drop targets show on the way.
    void moveWindowFrom(POINT pt);
    int32_t borderWidth() const;
    int32_t barWidth(bool horz) const;
    float scaleX() const;
    float scaleY() const;

    VXDockLayout::Ptr m_tree;
    std::map<const VXDockLayout*, RECT> m_rects;  // shown nodes
    std::vector<Bar> m_bars;
    std::map<const VXDockLayout*, DockTabStrip*> m_strips;  // our heap children
    int m_dragBar = -1;
    int32_t m_dragOffset = -1;
    DockTabStrip* m_pressed = nullptr;  // a tab press that may become a tear-off
};

// The moving strip of one tab dock: its tabs are the node's tabs in order; it never
// takes the capture itself, the dock does (a press may become a tear-off).
class VXUIDock::DockTabStrip : public VXTabCtrl3Move {
public:
    DockTabStrip(VXUIDock* owner, VXDockLayout* node);
    bool wantsCapture() override { return false; }
    void moveItem(int from, int to) override;
    // In a floating window, a press on the caption strip's empty part or on its only
    // tab moves the window.
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    VXDockLayout* node() const { return m_node; }
    void setNode(VXDockLayout* node) { m_node = node; }
    // Makes the items the node's tab titles when they differ.
    void syncItems();
    bool used = false;

private:
    VXDockLayout* m_node;
};
