/*
 * Runs a login form: it fills the server and saved-account lists, reacts to selections, checks the
 * typed input and passes the chosen server to an ILoginStarter. Both combo boxes override
 * setSelRow to call back into the form, where a saved account can in turn select a server, and the
 * server decides whether the PIN row is shown. The login button's disabled state doubles as the
 * mark of a login in progress: login sets it and enableInput lifts it. Visibility of the PIN label
 * drives the layout, so rows are shown or hidden before layoutRows runs.
 */
#include "Halvane/Login/DlgSubLogin.h"

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Controls/PasswordKeyboard.h"
#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

namespace {

// Sizes of the layout in 96-DPI units.
constexpr int kColumn = 240, kTopMargin = 38, kTitle = 32, kTitleGap = 36, kRow = 28, kRowGap = 8;
constexpr int kPinLabel = 28, kCaptchaGap = 78, kCaptchaWidth = 70, kCheckHeight = 20;
// The on/off switches and the gap to their texts.
constexpr int kSwitchWidth = 40, kSwitchGap = 6;

}  // namespace

void DlgSubLogin::CmbServers::setSelRow(int32_t row) {
    // The comparison needs the old row, so it is made before the base class stores the new one.
    // Selecting the current row again does not notify the form, which would otherwise empty the
    // PIN field.
    const bool changed = row != getSelRow();
    VXComboBox::setSelRow(row);
    if (changed) m_form->onServerSelectChanged();
}

// There is no test for a changed row here: picking the same account again restores its user id and
// server after the user has edited them.
void DlgSubLogin::CmbSaveAccInfos::setSelRow(int32_t row) {
    VXComboBox::setSelRow(row);
    // The row is used directly as the index into the saved accounts. A negative row is clamped
    // only to make the cast valid; the next line then leaves the form untouched.
    SaveAccInfoPtr account = Configs::getInstance().getLoginAccount(static_cast<size_t>(row < 0 ? 0 : row));
    if (row < 0 || !account) return;
    m_form->m_user.setText(account->accountId);
    m_form->onUserSelectChanged(account);
}

DlgSubLogin::DlgSubLogin(ILoginStarter* starter) : m_starter(starter) {
    VXUITheme* theme = getCurrentTheme();
    if (theme) setStyle(&theme->dialogPanel);
    addChild(&m_title);
    addChild(&m_servers);
    addChild(&m_userFrame);
    m_userFrame.setControl(&m_user);
    m_userFrame.addChild(&m_savedUsers);
    addChild(&m_passwordFrame);
    m_passwordFrame.setControl(&m_password);
    m_passwordFrame.addChild(&m_keyboardButton);
    m_keyboardButton.setImage(VXBitmap::create(L"LoginKeyboard.png"));
    addChild(&m_pinLabel);
    addChild(&m_pin);
    addChild(&m_pinSame);
    addChild(&m_pinSameLabel);
    addChild(&m_captchaFrame);
    m_captchaFrame.setControl(&m_captcha);
    addChild(&m_captchaView);
    addChild(&m_save);
    addChild(&m_saveLabel);
    addChild(&m_loginButton);
    addChild(&m_status);
    if (theme) {
        m_pin.setStyle(&theme->dialogPanel);
        // White text on the orange capsule where the application theme is loaded.
        auto* app = dynamic_cast<MainThemes*>(theme);
        m_loginButton.setButtonStyle(app ? &app->button2Large : &theme->primaryButton);
    }

    m_user.setPlaceholder(L"请输入您的账号");
    m_password.setPlaceholder(L"请输入您的密码");
    m_pin.setPlaceholder(L"请输入PIN码");
    m_captcha.setPlaceholder(L"请输入验证码");
    // The links form a ring: user, password, PIN, captcha and back to user.
    m_user.setNextTab(&m_password);
    m_password.setNextTab(&m_pin);
    m_pin.setNextTab(&m_captcha);
    m_captcha.setNextTab(&m_user);

    std::vector<std::wstring> names;
    TradeServers& servers = TradeServers::getInstance();
    for (size_t i = 0; i < servers.size(); ++i)
        if (TradeServerInfoPtr s = servers.at(i)) names.push_back(s->getName());
    m_servers.setItems(std::move(names));
    // The qualified call bypasses CmbServers::setSelRow, so the form is not notified while it is
    // still being filled. The constructor makes that call itself at its end.
    m_servers.VXComboBox::setSelRow(0);

    Configs& configs = Configs::getInstance();
    std::vector<std::wstring> users;
    for (size_t i = 0; i < configs.getLoginAccountCount(); ++i)
        if (SaveAccInfoPtr a = configs.getLoginAccount(i)) users.push_back(a->accountId);
    m_savedUsers.setItems(std::move(users));

    m_captchaView.newCode();
    m_captchaView.setOnNewCode([this] { refreshCaptcha(); });
    m_save.setChecked(configs.isRememberLogin());
    // The saved account is applied after the server list is filled, because onUserSelectChanged
    // looks up a row in it.
    if (SaveAccInfoPtr last = configs.findLoginAccount()) {
        m_user.setText(last->accountId);
        onUserSelectChanged(last);
    }
    // Needed even if the selection never left row 0: no change would have been reported then, and
    // the PIN row would not match the server.
    onServerSelectChanged();
}

void DlgSubLogin::onWndCreated() {
    // With a saved user id already filled in, the password is the next thing to type.
    if (m_user.getText().empty()) m_user.setFocus();
    else m_password.setFocus();
}

// Reading stops at the first character that is not 0 to 9: "12a4" gives 12, "0042" gives 42 and an
// empty text gives 0.
uint32_t DlgSubLogin::captchaValue(const std::wstring& text) {
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        // Testing after each digit keeps value small enough that the next multiplication fits in
        // 64 bits. "4294967296" ends here and returns 4294967295 instead of wrapping round to 0.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;  // never a code
    }
    return static_cast<uint32_t>(value);
}

// The answer is cached under the server's raw address, so LoadDll is asked once per server object.
// A library that gives no result counts as not SM, and that answer is cached too.
bool DlgSubLogin::isSmServer(const TradeServerInfoPtr& server) {
    auto it = m_smServers.find(server.get());
    if (it != m_smServers.end()) return it->second;
    const TradeLoader::CTPTradeDll* dll = TradeLoader::getInstance().LoadDll(server);
    const bool sm = dll && dll->variant == TradeLoader::kV677SM;
    m_smServers.emplace(server.get(), sm);
    return sm;
}

void DlgSubLogin::onServerSelectChanged() {
    // With no row selected the index is -1, which is clamped to the first server.
    TradeServerInfoPtr server = TradeServers::getInstance().at(static_cast<size_t>(std::max(0, getServerIndex())));
    if (!server) {
        VX_ASSERT_FAIL();
        return;
    }
    // A PIN typed for the previous server is not carried over to the new one.
    m_pin.setEmpty();
    if (isSmServer(server)) {
        m_pinLabel.show();
        m_pin.show();
        m_pinSame.show();
        m_pinSameLabel.show();
        // The switch and the edit move together: ticked means the PIN equals the password, so the
        // field is empty and disabled until the user unticks it.
        m_pinSame.setChecked(true);
        m_pin.disable();
    } else {
        m_pinLabel.hide();
        m_pin.hide();
        m_pinSame.hide();
        m_pinSameLabel.hide();
    }
    // Must follow the show and hide calls, since layoutRows reserves space for the PIN row only if
    // its label is visible.
    layoutRows();
    repaint();
}

void DlgSubLogin::selectServer(const TradeServerInfoPtr& server) {
    if (!server) return;
    TradeServers& servers = TradeServers::getInstance();
    int32_t index = 0;
    for (size_t i = 0; i < servers.size(); ++i)
        if (servers.at(i) == server) index = static_cast<int32_t>(i);
    // A server that is not in the list leaves index at 0. The combo's own setSelRow is used here,
    // so the change runs onServerSelectChanged.
    if (index != getServerIndex()) m_servers.setSelRow(index);
}

void DlgSubLogin::onUserSelectChanged(const SaveAccInfoPtr& account) {
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    TradeServers& servers = TradeServers::getInstance();
    TradeServerInfoPtr server = servers.getTradeServerInfo(account->serverName);
    // The server comes before the PIN switch: changing it runs onServerSelectChanged, which may
    // tick that switch and would overwrite the saved flag if called later.
    selectServer(server ? server : servers.getDefTradeServerInfo());
    m_pinSame.setChecked(account->flag);
    m_pin.setEmpty();
    // Secrets typed for one account must not stay in the form when another is chosen.
    m_password.setEmpty();
}

void DlgSubLogin::setStatus(const std::wstring& text) {
    m_status.setText(text);
    m_status.repaint();
}

void DlgSubLogin::enableInput() { setInputEnabled(true); }

void DlgSubLogin::setInputEnabled(bool enabled) {
    // The PIN and captcha fields keep their state: the certificate branch may
    // still need them.
    for (VXUIBase* v : {static_cast<VXUIBase*>(&m_loginButton), static_cast<VXUIBase*>(&m_userFrame),
                        static_cast<VXUIBase*>(&m_user), static_cast<VXUIBase*>(&m_savedUsers),
                        static_cast<VXUIBase*>(&m_passwordFrame), static_cast<VXUIBase*>(&m_password),
                        static_cast<VXUIBase*>(&m_keyboardButton)}) {
        enabled ? v->enable() : v->disable();
        v->repaint();
    }
}

void DlgSubLogin::refreshCaptcha() {
    m_captchaView.newCode();
    m_captchaView.repaint();
    // What was typed belonged to the old code.
    m_captcha.setEmpty();
}

void DlgSubLogin::onButtonClicked(VXButtonView* button) {
    if (button == &m_loginButton) {
        login();
    } else if (button == &m_pinSame) {
        if (m_pinSame.isChecked()) {
            // Emptying the field makes getPin return an empty text while the PIN is the same as
            // the password.
            m_pin.setEmpty();
            m_pin.disable();
        } else {
            m_pin.enable();
        }
        m_pin.repaint();
    } else if (button == &m_keyboardButton) {
        openKeyboard();
    }
}

void DlgSubLogin::openKeyboard() {
    PasswordKeyboard& keyboard = PasswordKeyboard::getInstance();
    // The rectangle is converted to screen coordinates for the keyboard, and focus then goes back
    // to the password edit it was opened for.
    keyboard.showFor(mapWndToScreen(m_passwordFrame.getRect()), getWnd(), &m_password);
    m_password.setFocus();
}

void DlgSubLogin::onEditEnter(int place) {
    switch (place) {
        case UserEdit::kPlace: m_password.setFocus(); break;
        case PasswordEdit::kPlace:
            // The PIN field is skipped both when the server does not use it (hidden) and when the
            // PIN equals the password (disabled).
            if (!m_pin.isDisabled() && !m_pin.isHidden()) m_pin.setFocus();
            else m_captcha.setFocus();
            break;
        case PinEdit::kPlace: m_captcha.setFocus(); break;
        // The captcha is the last field, so Enter there starts the login.
        default: login(); break;
    }
}

bool DlgSubLogin::moveFocusOn() {
    if (m_user.isFocus()) {
        onEditEnter(UserEdit::kPlace);
        return true;
    }
    if (m_password.isFocus()) {
        onEditEnter(PasswordEdit::kPlace);
        return true;
    }
    if (m_pin.isFocus()) {
        onEditEnter(PinEdit::kPlace);
        return true;
    }
    return false;
}

void DlgSubLogin::showError(const std::wstring& text, VXUIBase* focus) {
    ::showError(getWnd(), text.c_str());
    if (focus) focus->setFocus();
}

void DlgSubLogin::login() {
    // This stops a second login while one is running, as Enter in the captcha field gets here
    // without the button.
    if (m_loginButton.isDisabled()) return;
    // While the user, password or PIN field has the focus, the call only steps to the next field.
    // The checks below run once the focus is elsewhere, for example in the captcha.
    if (moveFocusOn()) return;
    if (m_user.getText().empty()) return showError(kNoUser, &m_user);
    if (m_password.getText().empty()) return showError(kNoPassword, &m_password);
    const size_t pinChars = m_pin.getText().size();
    // Only a PIN the user can edit is checked. One to five characters are refused, while an empty
    // field passes this test.
    if (!m_pin.isDisabled() && !m_pin.isHidden() && pinChars > 0 && pinChars < kMinPinChars)
        return showError(fmt::format(fmt::runtime(kShortPin), kMinPinChars), &m_pin);
    if (m_captcha.getText().empty()) return showError(kNoCaptcha, &m_captcha);
    if (captchaValue(m_captcha.getText()) != m_captchaView.getCode()) {
        // No focus target is passed because the field is emptied by refreshCaptcha first and
        // focused afterwards.
        showError(kWrongCaptcha, nullptr);
        refreshCaptcha();
        m_captcha.setFocus();
        return;
    }
    // Input is disabled before the starter is called, so an enableInput made during startLogin is
    // not undone on return.
    setInputEnabled(false);
    if (m_starter) m_starter->startLogin(TradeServers::getInstance().at(static_cast<size_t>(std::max(0, getServerIndex()))));
}

void DlgSubLogin::onSize() { layoutRows(); }

void DlgSubLogin::layoutRows() {
    const RECT r = getRect();
    // Before the form has a window the scale is 1, so the layout can already run from the
    // constructor.
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    // The column is centred: in a form 400 wide at scale 1, left is 80 and right is 320.
    const int left = r.left + (r.right - r.left - X(kColumn)) / 2, right = left + X(kColumn);
    int y = r.top + Y(kTopMargin);
    m_title.setRect(RECT{left, y, right, y + Y(kTitle)});
    y += Y(kTitle) + Y(kTitleGap);
    // Places a full-width row and moves y on by its height plus the gap, 36 at scale 1. The
    // servers thus start at 106, the user at 142 and the password at 178.
    auto row = [&](VXUIBase& v) {
        v.setRect(RECT{left, y, right, y + Y(kRow)});
        y += Y(kRow) + Y(kRowGap);
    };
    row(m_servers);
    row(m_userFrame);
    m_savedUsers.setRect(m_userFrame.rightSquare());
    row(m_passwordFrame);
    m_keyboardButton.setRect(m_passwordFrame.rightSquare());
    if (!m_pinLabel.isHidden()) {
        const int labelW = m_pinSameLabel.getSize(0, 0).cx;
        // The PIN row is measured from the right. In a column from 0 to 240 with a label 80 wide,
        // the switch starts at 114 and the PIN edit spans 27 to 108.
        const int checkLeft = right - labelW - X(kSwitchGap) - X(kSwitchWidth);
        const int checkTop = y + (Y(kRow) - Y(kCheckHeight)) / 2;
        m_pinLabel.setRect(RECT{left, y, left + X(kPinLabel), y + Y(kRow)});
        m_pin.setRect(RECT{left + X(kPinLabel) - 1, y, checkLeft - X(kSwitchGap), y + Y(kRow)});
        m_pinSame.setRect(RECT{checkLeft, checkTop, checkLeft + X(kSwitchWidth), checkTop + Y(kCheckHeight)});
        m_pinSameLabel.setRect(RECT{right - labelW, y, right, y + Y(kRow)});
        y += Y(kRow) + Y(kRowGap);
    }
    // At scale 1 the edit ends 78 before the right edge and the picture starts 70 before it,
    // leaving a gap of 8. This row starts at 214, or at 250 below a PIN row.
    m_captchaFrame.setRect(RECT{left, y, right - X(kCaptchaGap), y + Y(kRow)});
    m_captchaView.setRect(RECT{right - X(kCaptchaWidth), y, right, y + Y(kRow)});
    y += Y(kRow) + Y(kRowGap);
    m_save.setRect(RECT{left, y, left + X(kSwitchWidth), y + Y(kCheckHeight)});
    const int saveLabelLeft = left + X(kSwitchWidth) + X(kSwitchGap);
    m_saveLabel.setRect(
        RECT{saveLabelLeft, y, saveLabelLeft + m_saveLabel.getSize(0, 0).cx, y + Y(kCheckHeight)});
    y += Y(kCheckHeight) + Y(kRowGap);
    row(m_loginButton);
    row(m_status);
}
