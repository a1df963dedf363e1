/*
 * Asks for a layout name and closes with Yes only when the name is not empty and the layout
 * manager does not know it yet. Each refusal puts the focus back into the edit and leaves the box
 * open, so the opener can read the name after a Yes without testing it again.
 */
#include "Halvane/Frame/DlgSetLayoutName.h"

#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/Frame/LayoutManager.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"


// The manager is kept by reference and asked again at each OK, so it must outlive the box.
DlgSetLayoutName::DlgSetLayoutName(VXUIBase* owner, const std::wstring& title, const LayoutManager& layouts)
    : DlgModalBase(owner ? owner->getWnd() : nullptr, title, SIZE{kWidth, kHeight}), m_layouts(layouts) {
    addChild(&m_label);
    addChild(&m_edit);
    addChild(&m_ok);
    addChild(&m_cancel);
    // Enter in the name confirms it, as the button does.
    wnd().setDefaultButton(&m_ok);
    if (VXUITheme* theme = getCurrentTheme()) {
        m_edit.setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->primaryButton);
    }
}

DlgSetLayoutName::~DlgSetLayoutName() = default;

SIZE DlgSetLayoutName::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

void DlgSetLayoutName::onButtonClicked(VXButtonView* button) {
    if (button == &m_cancel) {
        close(DlgResult::Dismiss);
        return;
    }
    if (button != &m_ok) return;
    const std::wstring name = m_edit.getText();
    if (name.empty()) {
        showErrorEx(this, kEmptyName);
        m_edit.setFocus();
        return;
    }
    if (m_layouts.hasLayout(name)) {
        errorBox(this, kNameExists, name);
        // Selecting the whole text lets the next key replace the taken name.
        m_edit.selAll();
        m_edit.setFocus();
        return;
    }
    close(DlgResult::Yes);
}

void DlgSetLayoutName::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), top = r.top + Y(kMargin), right = r.right - X(kMargin);
    // The label takes the width its text asks for and the edit gets the rest of the row.
    const int labelRight = left + m_label.getSize(0, Y(kRow)).cx;
    m_label.setRect(RECT{left, top, labelRight, top + Y(kRow)});
    m_edit.setRect(RECT{labelRight, top, right, top + Y(kRow)});
    const int buttonTop = top + Y(kRow) + Y(kMargin);
    // With a rectangle of 0,0,380,80 at scale 1 the buttons start at 8 + 28 + 8 = 44; cancel spans
    // 314 to 372 and OK 248 to 306.
    const RECT cancel{right - X(kButtonW), buttonTop, right, buttonTop + Y(kButtonH)};
    m_cancel.setRect(cancel);
    const int okRight = cancel.left - X(kMargin);
    m_ok.setRect(RECT{okRight - X(kButtonW), buttonTop, okRight, cancel.bottom});
}
