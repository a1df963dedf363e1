#pragma once
// Floating dock windows: a top-level window (kind 1) whose root view is a dock tree,
// torn off the main panel area or restored from the window layout. Every live one is
// registered in VXDockWnds, which saves and restores them with the layout. A window
// object deletes itself through the event queue after its window is destroyed.

#include <set>
#include <string>

#include "VXCtrl/VXWnd.h"

class VXUIDock;
class JArr;
class JArrMut;

class VXDockWnd : public VXWnd {
public:
    // A window showing the dock (the window owns it: heap-made, released with it).
    VXDockWnd(const std::wstring& title, VXUIDock* root);
    // Restored from one element of "DockWnds": the root dock's keys and "Window".
    explicit VXDockWnd(const JObj& layout);
    ~VXDockWnd() override;

    int getWndType() const override { return 1; }
    bool handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void saveLayout(JObjMut& obj) override;
    void onDestroy() override;

    // Creates the window as restored, with the saved rect and show state.
    bool createRestored();
    bool isMoving() const { return m_moving; }
    VXUIDock* dock() const;
    // The show state the restored window is created with: 1 normal, 2 maximised, 3
    // minimised ("isMin" wins over "isMax").
    int restoredShow() const { return m_restoredShow; }

private:
    bool m_moving = false;
    int m_restoredShow = 1;
};

class VXDockWnds {
public:
    static VXDockWnds& getInstance();
    // Closes every floating window, then opens one per element.
    void loadLayout(const JArr& layouts);
    void saveLayout(JArrMut& out) const;
    // Asks every window to close (each leaves the set when its object goes).
    void closeAll();
    const std::set<VXDockWnd*>& windows() const { return m_wnds; }
    bool contains(const VXDockWnd* wnd) const { return m_wnds.count(const_cast<VXDockWnd*>(wnd)) != 0; }

    void add(VXDockWnd* wnd) { m_wnds.insert(wnd); }
    void remove(VXDockWnd* wnd) { m_wnds.erase(wnd); }

private:
    std::set<VXDockWnd*> m_wnds;  // ordered by address; the objects own themselves
};
