/*
 * Ties a view tree to its own modal window and takes that window down before the tree goes.
 */
#include "Halvane/Login/DlgModalBase.h"

#include "VXCtrl/Theme/VXUITheme.h"

DlgModalBase::DlgModalBase(VXWnd* owner, const std::wstring& title, SIZE size) : m_wnd(owner, title, this, size) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
}

DlgModalBase::~DlgModalBase() {
    if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
    m_wnd.destroyWnd();
}

SIZE DlgModalBase::Wnd::getInitSize() {
    // Both sides must be positive, else the window default applies. A 388 by 208 dialog at scale
    // 1.25 becomes 485 by 260.
    if (m_size.cx <= 0 || m_size.cy <= 0) return VXDlgWndModal<VXWndConfirm>::getInitSize();
    return SIZE{static_cast<int>(m_size.cx * getScaleX()), static_cast<int>(m_size.cy * getScaleY())};
}

int DlgModalBase::run() {
    if (!m_wnd.show(0)) return DlgResult::None;
    const int result = m_wnd.doModal();
    m_wnd.destroyWnd();
    return result;
}
