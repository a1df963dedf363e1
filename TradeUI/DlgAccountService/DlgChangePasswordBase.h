#pragma once
// The body both password dialogs share: four rows of a label and an edit
// (account, old, new, confirmation), "确定" and "取消", the checks of a
// submission in their order, and the way a broker's answer comes back.
//
// Everything here runs on the UI thread. A submission queues one request on
// the account's request queue; its callback runs on the trader library's
// thread (or a timer thread) and only posts the outcome to the UI thread,
// holding the body weakly, so an answer after the body is gone is dropped.
//
// The passwords live in the edits and, converted for the request, inside the
// request (which wipes them); the body never logs, stores or shows them.

#include <functional>
#include <memory>
#include <string>

#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "TradeUI/DlgAccountService/PasswordLength.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

class AccountBase;
class VXWnd;

class DlgChangePasswordBase : public VXUIBase,
                              public VXButtonView::INotify,
                              public std::enable_shared_from_this<DlgChangePasswordBase> {
public:
    static constexpr const wchar_t* kNoAccount = L"账户信息为空！";
    static constexpr const wchar_t* kNoUser = L"用户名不能为空！";
    static constexpr const wchar_t* kNoOld = L"原密码不能为空！";
    static constexpr const wchar_t* kNoNew = L"新密码不能为空！";
    static constexpr const wchar_t* kTooLong = password_length::kTooLong;
    static constexpr const wchar_t* kMismatch = L"两次输入的密码不一致！";
    static constexpr const wchar_t* kTimedOut = L"请求修改密码超时！";
    static constexpr const wchar_t* kChanged = L"修改密码成功！";
    // The request could not be queued: the account's request queue is not
    // running (it runs only while the account is logged in).
    static constexpr const wchar_t* kNotLogined = L"账号未登录";
    // Width and height in 96-DPI units.
    static constexpr int kWidth = 310, kHeight = 198;

    // The message of the first check that fails, empty when all pass. Both
    // dialogs hold the old and the new password to the broker's 40 bytes.
    static std::wstring check(bool hasAccount, const std::wstring& user, const std::wstring& oldPassword,
                              const std::wstring& newPassword, const std::wstring& confirmation);

    // Keeps the account; with one, shows its user id in the disabled account
    // edit and puts the focus on the old password.
    void open(const std::shared_ptr<AccountBase>& account);
    // "确定": the checks, then the request.
    void submit();
    // The outcome of a request, on the UI thread.
    void onAnswer(bool timedOut, int errorId, const std::wstring& message);

    const std::shared_ptr<AccountBase>& account() const { return m_account; }
    VXEdit& accountEdit() { return m_accountEdit; }
    VXEdit& oldEdit() { return m_old; }
    VXEdit& newEdit() { return m_new; }
    VXEdit& confirmEdit() { return m_confirm; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& cancelButton() { return m_cancel; }
    // The window the body is the root of.
    virtual VXWnd& dialogWnd() = 0;

    void onButtonClicked(VXButtonView* button) override;
    void onWndClosed(int result) override;
    void onSize() override;

protected:
    DlgChangePasswordBase();

    // The callback the request hands its outcome to: (error record or null,
    // timed out), on the trader library's or a timer thread.
    using Answer = std::function<void(CTP_Shared::CThostFtdcRspInfoField*, bool)>;
    // Queues the dialog's request; false when the account's queue is not running.
    virtual bool queueRequest(AccountBase& account, const char* oldPassword, const char* newPassword,
                              Answer answer) = 0;
    // Closes the window after a success (2) or on "取消" (4).
    virtual void closeDialog(int result) = 0;

private:
    void clear();

    using Label = VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    template <class Edit>
    using RingEdit = VXUIBaseTabList<VXUIBaseFrame<Edit>>;

    std::shared_ptr<AccountBase> m_account;
    Label m_accountLabel{L"账号："};
    Label m_oldLabel{L"原密码："};
    Label m_newLabel{L"新密码："};
    Label m_confirmLabel{L"确认密码："};
    RingEdit<VXEdit> m_accountEdit{nullptr, nullptr};
    RingEdit<VXEditPassword> m_old{nullptr, nullptr};
    RingEdit<VXEditPassword> m_new{nullptr, nullptr};
    RingEdit<VXEditPassword> m_confirm{nullptr, nullptr};
    VXButtonText<ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_cancel{nullptr, this};
};

// The window of a password dialog: 310 × 198 units at its DPI, framed,
// neither sizable nor maximisable.
template <class Base>
class DlgChangePasswordWndT : public Base {
public:
    static constexpr uint32_t kStyle =
        VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing;
    DlgChangePasswordWndT() : Base(std::wstring(), kStyle, nullptr) {}
    SIZE getInitSize() override {
        return SIZE{static_cast<int32_t>(DlgChangePasswordBase::kWidth * this->getScaleX()),
                    static_cast<int32_t>(DlgChangePasswordBase::kHeight * this->getScaleY())};
    }
};
