/*
 * Runs a password change from input to answer, leaving the request itself and the closing of the
 * window to the derived dialog. open() takes the account, submit() checks the fields and hands
 * narrow copies to queueRequest() together with an Answer. The Answer posts its result to the UI
 * thread, where onAnswer() shows it. A refusal or time-out keeps window, account and texts for
 * another try; success closes and wipes them. The account is held from open() until success,
 * cancel or the window's closing.
 */
#include "TradeUI/DlgAccountService/DlgChangePasswordBase.h"

#include <string.h>

#include <algorithm>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kGap = 8, kLabelW = 68, kRowH = 26;

// A password for the request, in the system code page (the checks have held
// it to the field's width); wiped by its owner after use.
std::string requestText(const std::wstring& text) { return to_narrowString(text); }

}  // namespace

// Returns the first problem found, or an empty text when the request may go. The order decides
// which message shows: with both passwords empty, the old one is reported. Length is tested before
// the confirmation, so a password that is too long is named as such even if it was also mistyped.
std::wstring DlgChangePasswordBase::check(bool hasAccount, const std::wstring& user, const std::wstring& oldPassword,
                                          const std::wstring& newPassword, const std::wstring& confirmation) {
    if (!hasAccount) return kNoAccount;
    if (user.empty()) return kNoUser;
    if (oldPassword.empty()) return kNoOld;
    if (newPassword.empty()) return kNoNew;
    if (password_length::tooLong(oldPassword) || password_length::tooLong(newPassword)) return kTooLong;
    if (newPassword != confirmation) return kMismatch;
    return {};
}

DlgChangePasswordBase::DlgChangePasswordBase() {
    VXUITheme* theme = getCurrentTheme();
    // The dialog also works without a theme: texts, children and tab order are set either way,
    // only the styles are left out.
    if (theme) {
        setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->primaryButton);
        m_cancel.setButtonStyle(&theme->whiteButton);
    }
    m_ok.setText(L"确定");
    m_cancel.setText(L"取消");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_accountLabel, &m_accountEdit, &m_oldLabel, &m_old,
                                                            &m_newLabel, &m_new, &m_confirmLabel, &m_confirm, &m_ok,
                                                            &m_cancel})
        addChild(child);
    if (theme)
        for (Label* label : {&m_accountLabel, &m_oldLabel, &m_newLabel, &m_confirmLabel})
            label->setLabelStyle(&theme->label);
    // Tab runs account, old, new, confirmation and round again; a disabled
    // account edit is passed over.
    m_accountEdit.setNextTab(&m_old);
    m_old.setNextTab(&m_new);
    m_new.setNextTab(&m_confirm);
    m_confirm.setNextTab(&m_accountEdit);
}

void DlgChangePasswordBase::open(const std::shared_ptr<AccountBase>& account) {
    m_account = account;
    // Without an account the edit stays as it is, and submit() then stops at the account check.
    if (!m_account) return;
    m_accountEdit.setText(to_wide(m_account->getUserId()));
    // The request goes to m_account, not to the text shown, so the user must not be able to type
    // another name here. clear() enables the edit again.
    m_accountEdit.disable();
    m_old.setFocus();
}

void DlgChangePasswordBase::submit() {
    const std::wstring message = check(m_account != nullptr, m_accountEdit.getText(), m_old.getText(),
                                       m_new.getText(), m_confirm.getText());
    if (!message.empty()) {
        // The typed texts stay, to be corrected.
        showError(&dialogWnd(), message.c_str());
        return;
    }
    std::string oldPassword = requestText(m_old.getText());
    std::string newPassword = requestText(m_new.getText());
    // The answer may come after the dialog is gone; a weak reference neither keeps the body alive
    // nor leaves a dangling pointer in the queue.
    std::weak_ptr<DlgChangePasswordBase> weak = weak_from_this();
    Answer answer = [weak](CTP_Shared::CThostFtdcRspInfoField* info, bool timedOut) {
        // Only whether to post is decided here; the body is touched on the UI thread.
        if (weak.expired()) return;
        VXAppBase* app = VXAppBase::getApp();
        if (!app) return;
        // No info counts as no error, so an answer without it is taken as success unless it timed
        // out.
        const int errorId = info ? info->ErrorID : 0;
        std::wstring message;
        // Converted here, because the posted task runs later and must not depend on the info
        // record. The length is bounded, as a full field has no terminator.
        if (info) message = from_gbk(std::string_view(info->ErrorMsg, strnlen(info->ErrorMsg, sizeof info->ErrorMsg)));
        app->uiThread().post([weak, timedOut, errorId, message] {
            if (auto self = weak.lock()) self->onAnswer(timedOut, errorId, message);
        });
    };
    const bool queued = m_account && queueRequest(*m_account, oldPassword.c_str(), newPassword.c_str(), std::move(answer));
    // Wiped whether or not the request was queued; the typed texts stay in the edits until
    // clear().
    explicit_bzero(oldPassword.data(), oldPassword.size());
    explicit_bzero(newPassword.data(), newPassword.size());
    // Without a running queue nothing would ever answer: say so rather than
    // leave the user waiting on an open dialog.
    if (!queued) showError(&dialogWnd(), kNotLogined);
}

void DlgChangePasswordBase::onAnswer(bool timedOut, int errorId, const std::wstring& message) {
    // Tested first: a time-out may carry no info, which leaves errorId at 0 and would otherwise
    // read as success.
    if (timedOut) {
        showError(&dialogWnd(), kTimedOut);
        return;
    }
    if (errorId != 0) {
        showError(&dialogWnd(), message.c_str());
        return;
    }
    showInfo(&dialogWnd(), kChanged);
    closeDialog(2);
    m_account.reset();
    clear();
}

void DlgChangePasswordBase::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) {
        submit();
    } else if (button == &m_cancel) {
        // The typed texts are not wiped here; that happens in onWndClosed().
        closeDialog(4);
        m_account.reset();
    }
}

// Covers every way the window closes. After a success it repeats what onAnswer() did, which does
// no harm, as both steps can run twice.
void DlgChangePasswordBase::onWndClosed(int) {
    m_account.reset();
    clear();
}

void DlgChangePasswordBase::clear() {
    for (VXEdit* edit : {static_cast<VXEdit*>(&m_accountEdit), static_cast<VXEdit*>(&m_old),
                         static_cast<VXEdit*>(&m_new), static_cast<VXEdit*>(&m_confirm)}) {
        // Overwritten first: clearing alone would leave the characters in freed memory.
        std::wstring& text = edit->getEditText();
        // Fills the edit's own buffer through the reference, at its full length, before clear()
        // drops the text.
        std::fill(text.begin(), text.end(), L'\0');
        edit->clear();
    }
    m_accountEdit.enable();
}

void DlgChangePasswordBase::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    // With no window yet, the layout falls back to 96-DPI units.
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const int labelLeft = r.left + X(kGap), labelRight = labelLeft + X(kLabelW);
    const int editLeft = labelRight + X(kGap), editRight = r.right - X(kGap);
    int top = r.top + Y(kGap);
    const std::pair<VXUIBase*, VXUIBase*> rows[] = {
        {&m_accountLabel, &m_accountEdit}, {&m_oldLabel, &m_old}, {&m_newLabel, &m_new}, {&m_confirmLabel, &m_confirm}};
    for (const auto& [label, edit] : rows) {
        label->setRect(RECT{labelLeft, top, labelRight, top + Y(kRowH)});
        edit->setRect(RECT{editLeft, top, editRight, top + Y(kRowH)});
        // Each row takes its height plus a gap: at scale 1 in a panel starting at 0, the rows
        // begin at 8, 42, 76 and 110, and the buttons at 144.
        top += Y(kRowH) + Y(kGap);
    }
    // The two buttons share the width with one gap around the middle: for a panel from 0 to 300 at
    // scale 1, OK spans 8 to 146 and Cancel 154 to 292.
    const int middle = (r.left + r.right) / 2;
    m_ok.setRect(RECT{r.left + X(kGap), top, middle - X(4), top + Y(kRowH)});
    m_cancel.setRect(RECT{middle - X(4) + X(kGap), top, r.right - X(kGap), top + Y(kRowH)});
}
