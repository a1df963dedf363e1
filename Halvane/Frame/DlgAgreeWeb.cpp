/*
 * Runs a modal window whose root view holds a web page, two buttons and a check box. run() shows
 * the window, waits in doModal() until closeWnd() supplies a result, and then destroys it. The
 * acceptance is kept in Configs: agreeing, or closing with the box checked, sets it, while
 * confirmQuit() clears it and asks the main window to close.
 */
#include "Halvane/Frame/DlgAgreeWeb.h"

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/MainWnd.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

DlgAgreeWeb::DlgAgreeWeb(VXWnd* owner, const std::wstring& name, std::wstring url)
    : m_wnd(owner, name, *this), m_name(name), m_url(std::move(url)) {
    addChild(&m_web);
    addChild(&m_agree);
    addChild(&m_refuse);
    addChild(&m_check);
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    if (Configs::getInstance().isAgreementAccepted()) m_check.setChecked(true);
    else m_agree.disable();
}

DlgAgreeWeb::~DlgAgreeWeb() {
    // The window is a member that has this view as its root, so the view is detached first and the
    // window destroyed while the other members still exist.
    if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
    m_wnd.destroyWnd();
}

SIZE DlgAgreeWeb::Wnd::getInitSize() {
    return SIZE{static_cast<int>(kWidth * getScaleX()), static_cast<int>(kHeight * getScaleY())};
}

// Both paths return false, because the window is ended through closeWnd() or stays open. Closing
// with the box checked also gives Dismiss, so that acceptance shows in Configs and not in the
// result.
bool DlgAgreeWeb::Wnd::onClose() {
    if (m_dlg.m_check.isChecked()) Configs::getInstance().setAgreementAccepted(true);
    else if (!m_dlg.confirmQuit()) return false;
    closeWnd(DlgResult::Dismiss);
    return false;
}

int DlgAgreeWeb::run() {
    if (!m_wnd.show(0)) return DlgResult::None;
    const int result = m_wnd.doModal();
    m_wnd.destroyWnd();
    return result;
}

void DlgAgreeWeb::onWndCreated() {
    m_web.setPage(m_url);
    m_web.navigate();
}

void DlgAgreeWeb::onSize() {
    const float s = m_wnd.getScaleX();
    auto X = [s](int units) { return static_cast<int>(units * s); };
    const RECT r = getRect();
    const int m = X(kMargin);
    // At scale 1 in an 800 by 600 view the page ends at 600 - (26 + 24) = 550 and the buttons span
    // 558 to 584.
    const RECT web{r.left + m, r.top + m, r.right - m, r.bottom - (X(kButtonH) + 3 * m)};
    m_web.setRect(web);
    const int top = web.bottom + m, bottom = top + X(kButtonH);
    // Half a margin to the left of the centre, so that the gap between the two buttons is centred:
    // at width 800 they meet it at 396 and 404.
    const int mid = r.left + (r.right - r.left) / 2 - m / 2;
    m_agree.setRect(RECT{mid - X(kButtonW), top, mid, bottom});
    m_refuse.setRect(RECT{mid + m, top, mid + m + X(kButtonW), bottom});
    const int checkWidth = m_check.getSize(0, X(kButtonH)).cx;
    m_check.setRect(RECT{r.left + m, top, r.left + m + checkWidth, bottom});
}

bool DlgAgreeWeb::confirmQuit() {
    std::wstring text = kQuitQuestion;
    // The question must contain "{}": without it find() returns npos and replace() throws.
    text.replace(text.find(L"{}"), 2, m_name);
    if (!showConfirm(&m_wnd, text.c_str())) return false;
    Configs::getInstance().setAgreementAccepted(false);
    if (MainWnd* main = MainWnd::get()) main->postClose();
    return true;
}

void DlgAgreeWeb::onButtonClicked(VXButtonView* button) {
    if (button == &m_agree) {
        Configs::getInstance().setAgreementAccepted(true);
        m_wnd.closeWnd(DlgResult::Yes);
    } else if (button == &m_refuse) {
        if (confirmQuit()) m_wnd.closeWnd(DlgResult::Dismiss);
    } else if (button == &m_check) {
        if (!m_check.isChecked()) {
            m_agree.disable();
        } else if (m_agree.isDisabled()) {
            m_agree.enable();
        }
        m_agree.repaint();
    }
}
