#pragma once
// The body of a small modal dialog of the login window: its view tree is the
// root of a window centred on the owner, sized in 96-DPI units. Each opener
// builds a fresh dialog on the UI thread, runs it and lets it go; run()
// destroys the window before the body's views die.

#include <string>

#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

class DlgModalBase : public VXUIBase, public VXButtonView::INotify {
public:
    // `size`: the window's size in 96-DPI units; {0, 0} takes the window default.
    DlgModalBase(VXWnd* owner, const std::wstring& title, SIZE size);
    ~DlgModalBase() override;

    class Wnd : public VXDlgWndModal<VXWndConfirm> {
    public:
        Wnd(VXWnd* owner, const std::wstring& title, VXUIBase* root, SIZE size)
            : VXDlgWndModal<VXWndConfirm>(owner, title, 1u, root), m_size(size) {}
        SIZE getInitSize() override;

    private:
        SIZE m_size;
    };

    // Shows the dialog, runs its loop and destroys its window: its result
    // (1 when it could not be shown).
    int run();
    Wnd& wnd() { return m_wnd; }

protected:
    // 96-DPI units in the window's scale.
    int X(int v) const { return static_cast<int>(v * m_wnd.getScaleX()); }
    int Y(int v) const { return static_cast<int>(v * m_wnd.getScaleY()); }
    void close(int result) { m_wnd.closeWnd(result); }

private:
    Wnd m_wnd;
};
