/*
 * Edits a copy of the stored proxy settings: the constructor fills the fields from it, and nothing
 * flows back until confirm(). That method checks the port before it calls the first setter, so a
 * refused port leaves the stored settings untouched and the dialog open. The three radio buttons
 * share one group, which is the only record of the chosen kind.
 */
#include "Halvane/Login/DlgProxyConfigure.h"

#include <algorithm>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kWidth = 288, kHeight = 246, kMargin = 8, kRow = 26, kGap = 8, kSwitchW = 52, kButtonW = 80;
constexpr int kMaxPort = 65535;
}  // namespace

DlgProxyConfigure::DlgProxyConfigure(VXWnd* owner) : DlgModalBase(owner, kTitle, SIZE{kWidth, kHeight}) {
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{
             &m_enableLabel, &m_enable, &m_typeLabel, &m_socks4, &m_socks5, &m_http, &m_hostLabel, &m_host,
             &m_portLabel, &m_port, &m_userLabel, &m_user, &m_passwordLabel, &m_password, &m_ok, &m_cancel})
        addChild(child);
    if (VXUITheme* theme = getCurrentTheme()) {
        for (VXUIBase* field : std::initializer_list<VXUIBase*>{&m_host, &m_port, &m_user, &m_password})
            field->setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->greyFrameButton);
        m_cancel.setButtonStyle(&theme->whiteButton);
    }
    m_socks4.setText(L"SOCKS4");
    m_socks5.setText(L"SOCKS5");
    m_http.setText(L"HTTP");
    m_ok.setText(L"确定");
    m_cancel.setText(L"取消");
    m_port.setStep(1);
    m_port.setDecimals(0);

    const ProxyConfigure::Settings s = ProxyConfigure::getInstance().getSettings();
    m_enable.setChecked(s.enabled);
    switch (s.type) {
        case ProxyConfigure::TypeHttp: m_types.select(&m_http); break;
        case ProxyConfigure::TypeSocks4a: m_types.select(&m_socks4); break;
        default: m_types.select(&m_socks5); break;  // any other stored kind opens as SOCKS5
    }
    m_host.setText(to_wide(s.host));
    m_port.setText(std::to_wstring(s.port));
    m_user.setText(to_wide(s.user));
    m_password.setText(to_wide(s.password));
}

DlgProxyConfigure::~DlgProxyConfigure() {
    // The group is declared before the radio buttons and so outlives them; clearing it here keeps
    // it from holding pointers to destroyed buttons.
    m_types.clear();
    // The password field held the proxy password in plain text.
    std::fill(m_password.getEditText().begin(), m_password.getEditText().end(), L'\0');
}

// SOCKS5 is the fallback when neither other button is selected, matching the default branch of the
// constructor.
int DlgProxyConfigure::checkedType() const {
    if (m_types.selected() == &m_http) return ProxyConfigure::TypeHttp;
    if (m_types.selected() == &m_socks4) return ProxyConfigure::TypeSocks4a;
    return ProxyConfigure::TypeSocks5;
}

// Stops at the first character that is not a digit, so "80a" gives 80 and an empty text 0. The
// limit is tested after each digit: "65536" reaches 6553, then 65536, and returns -1. The value
// thus never passes 655359, and a long run of digits cannot overflow the int.
int DlgProxyConfigure::portValue(const std::wstring& text) {
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > kMaxPort) return -1;
    }
    return value;
}

bool DlgProxyConfigure::confirm() {
    const int port = portValue(m_port.getText());
    if (port < 0) {
        // A port that cannot exist would be saved and fail every connection later.
        showErrorEx(this, kBadPort);
        m_port.setFocus();
        return false;
    }
    ProxyConfigure& proxy = ProxyConfigure::getInstance();
    proxy.setEnabled(m_enable.isChecked());
    proxy.setType(static_cast<uint8_t>(checkedType()));
    proxy.setHost(m_host.getText().c_str());
    proxy.setPort(port);
    proxy.setUser(m_user.getText().c_str());
    proxy.setPassword(m_password.getText().c_str());
    // Saved once after the last setter, so the file receives the complete set.
    proxy.save();
    close(DlgResult::Yes);
    return true;
}

void DlgProxyConfigure::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) confirm();
    else if (button == &m_cancel) close(DlgResult::Dismiss);
    else if (button == &m_socks4 || button == &m_socks5 || button == &m_http) repaint();
}

// The first label's width sets the column for all labels, so a longer one would get no extra room.
// At scale 1 rows are 34 apart: the tops run 8, 42, 76, 110, 144 and 178, and the buttons take 212
// to 238, leaving the 8 unit margin in a height of 246.
void DlgProxyConfigure::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), right = r.right - X(kMargin);
    const int labelW = m_enableLabel.getSize(0, 0).cx;
    const int fieldLeft = left + labelW + X(kGap);
    int top = r.top + Y(kMargin);
    auto row = [&](VXUIBase& label) {
        label.setRect(RECT{left, top, left + labelW, top + Y(kRow)});
    };
    row(m_enableLabel);
    m_enable.setRect(RECT{fieldLeft, top, fieldLeft + X(kSwitchW), top + Y(kRow)});
    top += Y(kRow + kGap);
    row(m_typeLabel);
    int x = fieldLeft;
    for (VXUIBase* radio : std::initializer_list<VXUIBase*>{&m_socks4, &m_socks5, &m_http}) {
        const int w = radio->getSize(0, Y(kRow)).cx;
        radio->setRect(RECT{x, top, x + w, top + Y(kRow)});
        x += w + X(kGap);
    }
    top += Y(kRow + kGap);
    for (auto [label, field] : {std::pair<VXUIBase*, VXUIBase*>{&m_hostLabel, &m_host}, {&m_portLabel, &m_port},
                                {&m_userLabel, &m_user}, {&m_passwordLabel, &m_password}}) {
        row(*label);
        field->setRect(RECT{fieldLeft, top, right, top + Y(kRow)});
        top += Y(kRow + kGap);
    }
    m_cancel.setRect(RECT{right - X(kButtonW), top, right, top + Y(kRow)});
    m_ok.setRect(RECT{right - X(kButtonW) - X(kGap) - X(kButtonW), top, right - X(kButtonW) - X(kGap), top + Y(kRow)});
}
