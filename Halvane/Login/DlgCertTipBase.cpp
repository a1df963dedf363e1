/*
 * Lays out a one-line notice with two buttons centred beneath it and turns a click into the
 * dialog's result. The close button gives Dismiss directly, while the action button asks the
 * derived class through onAction(), whose return value becomes the result. The account is let go
 * just before the window closes, so onAction() has to finish with it before returning.
 */
#include "Halvane/Login/DlgCertTipBase.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/CertApi.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kWidth = 388, kHeight = 208, kMargin = 8, kMessageTop = 38, kRow = 26, kButtonGap = 38, kButtonW = 80,
              kGap = 8;
}  // namespace

DlgCertTipBase::DlgCertTipBase(VXWnd* owner, std::shared_ptr<AccountLogin> account, const wchar_t* message,
                               const wchar_t* action)
    : DlgModalBase(owner, L"提示", SIZE{kWidth, kHeight}), m_account(std::move(account)) {
    addChild(&m_message);
    addChild(&m_action);
    addChild(&m_close);
    if (VXUITheme* theme = getCurrentTheme()) {
        m_message.setLabelStyle(&theme->label);
        m_action.setButtonStyle(&theme->greyFrameButton);
        m_close.setButtonStyle(&theme->whiteButton);
    }
    m_message.setText(message);
    m_action.setText(action);
    m_close.setText(L"关闭");
}

void DlgCertTipBase::onButtonClicked(VXButtonView* button) {
    int result = DlgResult::Dismiss;
    if (button == &m_action) result = onAction();
    else if (button != &m_close) return;
    m_account.reset();
    close(result);
}

// At scale 1 with the origin at 0,0 the message spans y 38 to 64 and the buttons y 102 to 128; the
// middle is 194, so they cover x 106 to 186 and 202 to 282.
void DlgCertTipBase::onSize() {
    const RECT r = getRect();
    const int top = r.top + Y(kMessageTop);
    m_message.setRect(RECT{r.left + X(kMargin), top, r.right - X(kMargin), top + Y(kRow)});
    const int buttons = top + Y(kRow) + Y(kButtonGap);
    const int middle = (r.left + r.right) / 2;
    m_action.setRect(RECT{middle - X(kGap) - X(kButtonW), buttons, middle - X(kGap), buttons + Y(kRow)});
    m_close.setRect(RECT{middle + X(kGap), buttons, middle + X(kGap) + X(kButtonW), buttons + Y(kRow)});
}

int DlgCertExpired::onAction() {
    if (!m_account) {
        VX_ASSERT_FAIL();
        showErrorEx(this, L"账号信息为空");
        return DlgResult::Dismiss;
    }
    CertApi api;  // unloads the SDK when the extension ends
    // Null means success; a text is shown and ends the dialog with Dismiss.
    if (const wchar_t* error = api.certDelay(m_account.get())) {
        showErrorEx(this, error);
        return DlgResult::Dismiss;
    }
    return DlgResult::Yes;
}
