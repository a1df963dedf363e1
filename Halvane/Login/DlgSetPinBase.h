#pragma once
// The certificate dialogs that set a PIN: the default PIN (the account
// password) or a custom one typed twice, then one certificate action with it:
// DlgApplyCert enrols the certificate, DlgResetPin resets the PIN. Result 2
// when the action succeeded, 4 when it failed (after its error box) or the
// user closed the dialog; input errors keep it open. The login window reads
// the custom PIN with takePin after result 2 (empty for the default PIN).
//
// Built, run and destroyed by the login window on the UI thread; the SDK is
// loaded for the one action and unloaded when it ends.

#include <memory>
#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"

class AccountLogin;

class DlgSetPinBase : public DlgModalBase {
public:
    static constexpr int kMinPinChars = 6;
    static constexpr const wchar_t* kShortPin = L"PIN码不能少于 {} 位";
    static constexpr const wchar_t* kMismatch = L"2次输入的PIN码不一致";

    DlgSetPinBase(VXWnd* owner, std::shared_ptr<AccountLogin> account);
    ~DlgSetPinBase() override;

    // The action with the custom PIN, or null for the default one: null on
    // success, else the text to show.
    virtual const wchar_t* applyPin(const wchar_t* pin) = 0;

    // The first PIN field's text, moved out; the fields are wiped.
    std::wstring takePin();
    bool isCustom() const { return m_group.selected() == &m_custom; }
    bool isPinShown() const { return !m_pin.isHidden(); }

    // What the buttons do; the views are reachable for tests and screen scripts.
    void confirm();
    VXButtonView& defaultRadio() { return m_default; }
    VXButtonView& customRadio() { return m_custom; }
    VXEdit& pinEdit() { return m_pin; }
    VXEdit& pinAgainEdit() { return m_pinAgain; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

protected:
    std::shared_ptr<AccountLogin> m_account;  // dropped when the dialog ends

private:
    void showPinRows(bool shown);
    static void wipe(std::wstring& text);

    VXRadioGroup m_group;
    VXButtonText<VXButtonRadioCircleView> m_default{nullptr, this, &m_group};
    VXButtonText<VXButtonRadioCircleView> m_custom{nullptr, this, &m_group};
    using PinEdit = VXUIBaseTabList<VXUIBaseFrame<VXEditPassword>>;
    PinEdit m_pin{nullptr, nullptr};
    VXLabelConstT<L"再次输入", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_againLabel;
    PinEdit m_pinAgain{nullptr, nullptr};
    VXButtonText<ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_close{nullptr, this};
};

// Enrols the account's certificate with the chosen PIN.
class DlgApplyCert : public DlgSetPinBase {
public:
    using DlgSetPinBase::DlgSetPinBase;
    const wchar_t* applyPin(const wchar_t* pin) override;
};

// Sets the chosen PIN as the certificate's new PIN.
class DlgResetPin : public DlgSetPinBase {
public:
    using DlgSetPinBase::DlgSetPinBase;
    const wchar_t* applyPin(const wchar_t* pin) override;
};
