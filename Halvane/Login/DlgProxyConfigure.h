#pragma once
// The proxy settings of the login window ("代理设置"): on or off, the kind,
// host, port, user and password of the process-wide ProxyConfigure. "确定"
// writes them and "Proxy.json" at once (result 2); "取消" changes nothing
// (result 4). Connections read the settings when they next connect.

#include <string>

#include "Halvane/Controls/CheckSwitch.h"
#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"

class DlgProxyConfigure : public DlgModalBase {
public:
    static constexpr const wchar_t* kTitle = L"代理设置";
    static constexpr const wchar_t* kBadPort = L"端口应在 0 到 65535 之间";

    explicit DlgProxyConfigure(VXWnd* owner);
    ~DlgProxyConfigure() override;

    // "确定": false (the dialog stays open) for a port beyond 65535.
    bool confirm();
    // The port field read as the stored value: its leading digits, 0 without;
    // -1 beyond 65535.
    static int portValue(const std::wstring& text);

    CheckSwitch& enableSwitch() { return m_enable; }
    VXButtonView& socks4Radio() { return m_socks4; }
    VXButtonView& socks5Radio() { return m_socks5; }
    VXButtonView& httpRadio() { return m_http; }
    VXEdit& hostEdit() { return m_host; }
    VXEdit& portEdit() { return m_port; }
    VXEdit& userEdit() { return m_user; }
    VXEdit& passwordEdit() { return m_password; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& cancelButton() { return m_cancel; }
    // The checked kind: 0 HTTP, 1 SOCKS4, 2 SOCKS5.
    int checkedType() const;

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

private:
    template <class Edit>
    using Field = VXUIBaseFrame<Edit>;

    VXLabelConstT<L"代理", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_enableLabel;
    CheckSwitch m_enable{nullptr, this};
    VXLabelConstT<L"类型", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_typeLabel;
    VXRadioGroup m_types;
    VXButtonText<VXButtonRadioCircleView> m_socks4{nullptr, this, &m_types};
    VXButtonText<VXButtonRadioCircleView> m_socks5{nullptr, this, &m_types};
    VXButtonText<VXButtonRadioCircleView> m_http{nullptr, this, &m_types};
    VXLabelConstT<L"地址", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_hostLabel;
    Field<VXEdit> m_host{nullptr, nullptr};
    VXLabelConstT<L"端口", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_portLabel;
    Field<VXEditNumeric> m_port{nullptr, nullptr};
    VXLabelConstT<L"账号", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_userLabel;
    Field<VXEdit> m_user{nullptr, nullptr};
    VXLabelConstT<L"密码", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_passwordLabel;
    Field<VXEdit> m_password{nullptr, nullptr};
    VXButtonText<ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_cancel{nullptr, this};
};
