#pragma once
// The shape of a dock tree without windows: what a dock holds (nothing, one panel, tabs,
// a left/right or top/bottom split), its title and split ratio, how it reads and writes
// the window layout JSON and how it changes when docks are added beside or as tabs and
// when they are removed. The dock views follow this shape; the tests check it headless.
//
// Ownership: a node owns its child nodes and its panel (released through releaseLife,
// so heap-made panels are deleted and embedded ones are left to their owner).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/WinTypes.h"

class JObj;
class JObjMut;
class VXUIBase;

// Type ids of dock views; a view is a dock when its id lies in 100 to 105.
enum VXDockKind : int { kDockEmpty = 100, kDockPanel = 101, kDockTabs = 102, kDockHorz = 103, kDockVert = 104 };
inline bool isDockTypeID(int id) { return id >= 100 && id <= 105; }

// Makes a panel from its own layout object ("UIBase"), or none; may give it a title.
using VXDockPanelFactory = std::function<VXUIBase*(const JObj& layout, std::wstring& title)>;

class VXDockLayout {
public:
    struct PanelRelease {
        void operator()(VXUIBase* panel) const;
    };
    using PanelPtr = std::unique_ptr<VXUIBase, PanelRelease>;
    using Ptr = std::unique_ptr<VXDockLayout>;

    VXDockLayout() = default;
    VXDockLayout(std::wstring title, VXUIBase* panel);
    VXDockLayout(const VXDockLayout&) = delete;
    VXDockLayout& operator=(const VXDockLayout&) = delete;
    // Takes over another dock's whole content, leaving it empty.
    VXDockLayout& operator=(VXDockLayout&& other) noexcept;

    // A missing or unknown "i", a panel the factory cannot make or a split whose "Docks"
    // is not a two-element array writes one "assert" record; the dock loads what it can.
    static Ptr load(const JObj& obj, const VXDockPanelFactory& factory);
    void save(JObjMut& obj) const;

    VXDockKind kind() const { return m_kind; }
    const std::wstring& title() const { return m_title; }
    void setTitle(std::wstring title) { m_title = std::move(title); }
    float ratio() const { return m_ratio; }
    int count() const { return static_cast<int>(m_docks.size()); }
    VXDockLayout* dock(int index) const;
    VXUIBase* panel() const { return m_panel.get(); }
    VXDockLayout* parent() const { return m_parent; }
    int currentTab() const { return m_cur; }
    // The root dock of a floating window: losing its last tab closes the window.
    void setWindowRoot(bool root) { m_windowRoot = root; }

    // Adds a dock as a new tab, turning an empty or one-panel dock into a tab dock and
    // moving a split's content into a first tab.
    void addTabDock(Ptr dock);
    // Splits this dock (kDockHorz or kDockVert) with the new dock left/top when `before`.
    // A one-panel dock on either side becomes a tab dock first.
    void addBesideDock(Ptr dock, VXDockKind split, bool before);

    struct Removed {
        Ptr dock;                  // the removed dock, now the caller's
        bool closeWindow = false;  // the floating window lost its last tab
        std::vector<Ptr> released;  // emptied ancestors taken out of the tree
    };
    // The current tab of a tab dock; an index out of range writes one record.
    void setCurrentTab(int index);
    // Moves a tab to another place, the current tab staying the same dock.
    void moveTab(int from, int to);
    // Removes a child dock (a tab or a half); the tree collapses as the kinds require.
    Removed removeDock(VXDockLayout* child);
    // Drops every child dock and the panel: the dock becomes empty.
    void clearDocks();

    // Split geometry: the two halves of `rect` with a bar of `bar` pixels.
    static std::pair<RECT, RECT> splitRects(const RECT& rect, int32_t bar, float ratio, bool horz);
    // The first half's extent after a bar drag to x (from the owner's near edge), keeping
    // both halves at their minimums unless the whole extent is too small for both.
    static int32_t dragSplit(int32_t extent, int32_t bar, int32_t min0, int32_t min1, int32_t x);
    // Minimum size in units: 20 × 20 without children; splits add along their axis.
    SIZE minSize() const;
    void setRatio(float ratio);

private:
    void changeToTab();
    // Takes over a child's whole content (kind, title, ratio, children, panel).
    void upDock(VXDockLayout* child);
    void moveContentFrom(VXDockLayout& other);
    Ptr takeChild(VXDockLayout* child);
    void adopt(Ptr& child);
    static Ptr loadAt(const JObj& obj, const VXDockPanelFactory& factory, int depth);
    void loadSplit(const JObj& obj, const VXDockPanelFactory& factory, VXDockKind split, int depth);

    VXDockKind m_kind = kDockEmpty;
    std::wstring m_title;
    float m_ratio = 0.5f;
    int32_t m_cur = -1;
    bool m_windowRoot = false;
    VXDockLayout* m_parent = nullptr;  // not owned
    std::vector<Ptr> m_docks;          // tabs in order, or the two halves (left/top first)
    PanelPtr m_panel;                  // kind 101 only
};
