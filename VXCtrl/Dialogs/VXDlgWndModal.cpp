/*
 * Creates the dialog window on its owner and handles Escape and Enter before the base window sees
 * them.
 */
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

#include "VXCtrl/Controls/VXButtonView.h"

bool VXWndConfirm::create() {
    RECT rect{};  // centred on the owner, or on the desktop without one
    return _createWnd(m_owner, rect, m_style, 0);
}

void VXWndConfirm::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code == WndMsg::KeyDown && key == VK_ESCAPE) {
        closeWnd(DlgResult::Dismiss);
        return;
    }
    // A disabled default button is not pressed; Enter then goes on to the base window like other
    // keys.
    if (code == WndMsg::KeyDown && key == VK_RETURN && m_default && !m_default->isDisabled() &&
        !dynamic_cast<VXButtonView*>(getFocusView())) {
        m_default->onClicked();
        return;
    }
    VXWnd::onKeyboard(code, key, info);
}
