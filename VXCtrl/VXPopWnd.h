#pragma once
// A floating window in a chain: a pop-up may open a child pop-up (a submenu), and the
// root of the open chain is the application's one current pop-up, which a press
// elsewhere or the loss of the activation closes. A chain closes from the leaves up.
// The owner and child links are not owned; a pop-up going away unlinks itself.

#include "VXCtrl/VXNoneWnd.h"

class VXPopWnd : public VXNoneWnd {
public:
    using VXNoneWnd::VXNoneWnd;
    ~VXPopWnd() override;

    int getWndType() const override { return 2; }
    bool handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void onDestroy() override;
    // Becomes the current pop-up when there is none; a second, unrelated chain keeps
    // the first current and writes one "assert" record.
    void onShowWnd(bool shown) override;
    // Closes this pop-up and every pop-up it opened, children first.
    void postClose() override;
    void onCreate() override {}

    // Opens beside the anchor (screen coordinates) as the child of the owner, or as a
    // root without one.
    void setOwnerWnd(const RECT& anchor, VXPopWnd* owner);
    // Closes the whole chain the pop-up belongs to.
    static void closeRootPop(VXPopWnd* pop);
    // Where a pop-up of the size opens at a point, in the work area of its monitor.
    static RECT calcPopRectInMonitor(POINT pt, const RECT& anchor, SIZE size);

    VXPopWnd* ownerPop() const { return m_ownerPop; }
    VXPopWnd* childPop() const { return m_childPop; }
    VXPopWnd* rootPop();

private:
    void unlink();
    void clearCurrentIfRoot();

    VXPopWnd* m_ownerPop = nullptr;  // the pop-up that opened this one
    VXPopWnd* m_childPop = nullptr;  // the pop-up this one opened last
    bool m_shown = false;
};
