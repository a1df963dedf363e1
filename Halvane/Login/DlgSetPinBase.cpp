/*
 * Builds, lays out and runs a modal dialog that picks between a default PIN and one typed twice,
 * then performs a single certificate action with it. Button clicks arrive in onButtonClicked,
 * which keeps the radio choice and the visible PIN rows in step and passes the OK button to
 * confirm. confirm checks the input and calls the virtual applyPin, which a subclass maps to one
 * CertApi call. The shared account pointer is released on either way out, while the typed text
 * stays in the fields until takePin copies it out and wipes them.
 */
#include "Halvane/Login/DlgSetPinBase.h"

#include <algorithm>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/CertApi.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kWidth = 388, kHeight = 228, kMargin = 8, kRow = 26, kGap = 8, kIndent = 26, kButtonW = 80;
constexpr const wchar_t* kNoAccount = L"账号信息为空";
}  // namespace

DlgSetPinBase::DlgSetPinBase(VXWnd* owner, std::shared_ptr<AccountLogin> account)
    : DlgModalBase(owner, L"", SIZE{kWidth, kHeight}), m_account(std::move(account)) {
    VXUITheme* theme = getCurrentTheme();
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_default, &m_custom, &m_pin, &m_againLabel, &m_pinAgain,
                                                            &m_ok, &m_close})
        addChild(child);
    if (theme) {
        m_pin.setStyle(&theme->dialogPanel);
        m_pinAgain.setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->greyFrameButton);
        m_close.setButtonStyle(&theme->whiteButton);
    }
    m_default.setText(L"使用默认PIN码（同账户密码）");
    m_custom.setText(L"自定义PIN码");
    m_ok.setText(L"确定");
    m_close.setText(L"关闭");
    m_pin.setNextTab(&m_pinAgain);
    m_pinAgain.setNextTab(&m_pin);
    m_group.select(&m_default);
    // The start state must match the selected radio: the default choice goes with hidden PIN rows,
    // the same pairing onButtonClicked keeps later.
    showPinRows(false);
}

// m_group is declared before the radios, so it is destroyed after them and would still hold their
// addresses.
DlgSetPinBase::~DlgSetPinBase() {
    // The radios die with the dialog: the group must not point at them.
    m_group.clear();
}

void DlgSetPinBase::wipe(std::wstring& text) {
    // Overwriting has to come first: clear only sets the length to 0, after which begin to end no
    // longer covers the old characters.
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}

void DlgSetPinBase::showPinRows(bool shown) {
    for (VXUIBase* v : std::initializer_list<VXUIBase*>{&m_pin, &m_againLabel, &m_pinAgain}) shown ? v->show() : v->hide();
}

std::wstring DlgSetPinBase::takePin() {
    // The copy is taken before the wipe, so a second call returns an empty string.
    std::wstring pin = isCustom() ? m_pin.getText() : std::wstring();
    wipe(m_pin.getEditText());
    wipe(m_pinAgain.getEditText());
    m_pin.setEmpty();
    m_pinAgain.setEmpty();
    return pin;
}

void DlgSetPinBase::onButtonClicked(VXButtonView* button) {
    if (button == &m_default) {
        // Going back to the default drops a half-typed PIN, so it does not reappear when the
        // custom radio is chosen again.
        wipe(m_pin.getEditText());
        wipe(m_pinAgain.getEditText());
        m_pin.setEmpty();
        m_pinAgain.setEmpty();
        showPinRows(false);
        repaint();
    } else if (button == &m_custom) {
        showPinRows(true);
        m_pin.setFocus();
        repaint();
    } else if (button == &m_ok) {
        confirm();
    } else if (button == &m_close) {
        m_account.reset();
        close(DlgResult::Dismiss);
    }
}

void DlgSetPinBase::confirm() {
    const bool custom = isCustom();
    if (custom) {
        const std::wstring& pin = m_pin.getText();
        if (pin.size() < static_cast<size_t>(kMinPinChars)) {
            // Input errors return with m_account still held, so the user can correct the fields
            // and press OK again. Five characters are refused, six pass.
            showErrorEx(this, fmt::format(fmt::runtime(kShortPin), kMinPinChars).c_str());
            return;
        }
        if (pin != m_pinAgain.getText()) {
            showErrorEx(this, kMismatch);
            return;
        }
    }
    // A null PIN stands for the default one. The custom pointer refers to the edit's own text, so
    // the field must not change until applyPin returns.
    const wchar_t* error = applyPin(custom ? m_pin.getText().c_str() : nullptr);
    // The error box comes before close because this dialog is its owner. A failed action also ends
    // the dialog, as the account is released next.
    if (error) showErrorEx(this, error);
    m_account.reset();
    close(error ? DlgResult::Dismiss : DlgResult::Yes);
}

void DlgSetPinBase::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), right = r.right - X(kMargin);
    int top = r.top + Y(kMargin);
    m_default.setRect(RECT{left, top, right, top + Y(kRow)});
    top += Y(kRow + kGap);
    const int radioW = m_custom.getSize(0, Y(kRow)).cx;
    m_custom.setRect(RECT{left, top, left + radioW, top + Y(kRow)});
    const int editLeft = left + radioW + X(kGap);
    m_pin.setRect(RECT{editLeft, top, right, top + Y(kRow)});
    top += Y(kRow + kGap);
    // The max keeps the label's right edge from falling left of its indented start when the radio
    // is narrower than the indent.
    m_againLabel.setRect(RECT{left + X(kIndent), top, left + std::max(X(kIndent), radioW), top + Y(kRow)});
    m_pinAgain.setRect(RECT{editLeft, top, right, top + Y(kRow)});
    top += Y(kRow + kGap);
    m_close.setRect(RECT{right - X(kButtonW), top, right, top + Y(kRow)});
    // Buttons are placed from the right edge inwards. With a client width of 388 at scale 1, right
    // is 380, the close button spans 300 to 380 and OK spans 212 to 292.
    m_ok.setRect(RECT{right - X(kButtonW) - X(kGap) - X(kButtonW), top, right - X(kButtonW) - X(kGap), top + Y(kRow)});
}

const wchar_t* DlgApplyCert::applyPin(const wchar_t* pin) {
    if (!m_account) {
        VX_ASSERT_FAIL();
        return kNoAccount;
    }
    CertApi api;  // unloads the SDK when the action ends
    // The API borrows a raw pointer; confirm keeps m_account until this call has returned.
    return api.certEnroll(m_account.get(), pin);
}

const wchar_t* DlgResetPin::applyPin(const wchar_t* pin) {
    if (!m_account) {
        VX_ASSERT_FAIL();
        return kNoAccount;
    }
    CertApi api;
    return api.resetPin(m_account.get(), pin);
}
