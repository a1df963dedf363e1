/*
 * Moves money between a bank account and the futures account, and queries the bank balance and the
 * transfer records. show() resets the form and requests the banks and the registrations; the
 * selected registration then supplies the bank, branch and account number of each request sent by
 * run(). Answers arrive on another thread and are posted to the UI thread, where they are dropped
 * if the dialog is gone. BankTransferLedger holds the state of a transfer per account, outside the
 * dialog, so a second transfer is refused while one is pending or its outcome is unknown. An
 * unknown outcome is settled by querying the records.
 */
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeAccountRequests.h"
#include "TradeUI/DlgAccountService/PasswordLength.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kFieldGap = 8, kLabelWidth = 68, kRowUnits = 26;

// A broker's text field, which may fill its width without a terminator.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The error info's message when it names an error, else empty.
std::wstring errorOf(const CThostFtdcRspInfoField* info) {
    if (!info || info->ErrorID == 0) return {};
    return from_gbk(fieldText(info->ErrorMsg));
}

// The message of a one-record answer: the time-out's text, else the error
// info's message, else the record's own error message; empty for success.
template <class Rec>
std::wstring resultMessage(const wchar_t* timedOutText, bool timedOut, const Rec* rec,
                           const CThostFtdcRspInfoField* info) {
    if (timedOut) return timedOutText;
    std::wstring message = errorOf(info);
    if (message.empty() && rec && rec->ErrorID != 0) message = from_gbk(fieldText(rec->ErrorMsg));
    return message;
}

// The request queue's own words for a request that went out and lost its
// answer with the link: the broker may have acted on it.
bool outcomeUnknown(const CThostFtdcRspInfoField* info) {
    // The error number alone does not decide: a -1 whose text lacks the phrase counts as an
    // ordinary failure, after which the ledger takes the transfer as answered.
    return info && info->ErrorID == -1 && errorOf(info).find(L"结果未知") != std::wstring::npos;
}

// A password typed by the user, in the system code page; wiped by its owner.
struct PasswordText {
    explicit PasswordText(const std::wstring& text) : narrow(to_narrowString(text)) {}
    ~PasswordText() { explicit_bzero(narrow.data(), narrow.size()); }
    PasswordText(const PasswordText&) = delete;
    PasswordText& operator=(const PasswordText&) = delete;
    std::string narrow;
};

// Empties an edit holding a password, overwriting the characters first.
void wipe(VXEdit& edit) {
    // getEditText() returns a reference, so the fill reaches the edit's own characters. It has to
    // come before clear(), which takes away the length to overwrite.
    std::wstring& text = edit.getEditText();
    std::fill(text.begin(), text.end(), L'\0');
    edit.clear();
}

// A multi-line information box ("信息提示"), modal on the owner.
void showInfoLines(VXWnd* owner, const std::wstring& text) {
    DlgMsgEx box(owner, L"信息提示", kDlgBoxStyle, L"Info.png");
    box.body.setText(text.c_str());
    if (!box.wnd.show(0)) return;
    // The lines wrap at the window's DPI, known now.
    box.body.setText(text.c_str());
    box.wnd.doModal();
    box.wnd.destroyWnd();
}

}  // namespace

// ---- ListBank ----

DlgFundTransferBank::ListBank::ListBank(VXUIBase* parent, VXListView::INotify* listener)
    : VXListViewHover(parent, listener) {}

// Keeps the first three characters and the last three, with three stars between.
// "6222021234567890" first becomes "622***1234567890"; its last three then replace positions 6 to
// 8, and the cut to nine gives "622***890". Numbers of nine characters or fewer only get the
// stars: "12345" becomes "123**".
std::string DlgFundTransferBank::ListBank::maskAccount(std::string_view account) {
    std::string shown(account);
    for (size_t i = 3; i < 6 && i < shown.size(); ++i) shown[i] = '*';
    if (shown.size() > 9) {
        shown.replace(6, 3, account.substr(account.size() - 3));
        shown.resize(9);
    }
    return shown;
}

// Joins the two lists by bank id, and the first match wins. The lists come from separate queries,
// so a registration may be drawn before its bank is known; it then shows the masked number in
// brackets without a name.
std::wstring DlgFundTransferBank::ListBank::itemText(const CTP_677::CThostFtdcAccountregisterField& reg,
                                                     const std::vector<ContractBankPtr>& banks) {
    const std::string bankId = fieldText(reg.BankID);
    std::wstring name;
    for (const ContractBankPtr& bank : banks) {
        if (bank && fieldText(bank->BankID) == bankId) {
            name = from_gbk(fieldText(bank->BankName));
            break;
        }
    }
    return name + L"(" + from_gbk(maskAccount(fieldText(reg.BankAccount))) + L")";
}

void DlgFundTransferBank::ListBank::onBeforeShow() { setHover(m_owner ? m_owner->selectedIndex() : -1); }

void DlgFundTransferBank::ListBank::onAfterShow() {
    if (m_owner && m_owner->selectedIndex() >= 0) visibleRow(m_owner->selectedIndex());
}

// The list keeps no rows of its own and reads the dialog's registrations on each call, so
// replacing them needs no update here. Without an owner it is empty.
int32_t DlgFundTransferBank::ListBank::getRowCount() {
    return m_owner ? static_cast<int32_t>(m_owner->registrations().size()) : 0;
}

int32_t DlgFundTransferBank::ListBank::getRowHeight(int32_t) { return static_cast<int32_t>(kRowHeight * scaleY()); }

bool DlgFundTransferBank::ListBank::isRowSelected(VXListRowContext& ctx) {
    return m_owner && ctx.row == m_owner->selectedIndex();
}

void DlgFundTransferBank::ListBank::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!m_owner || ctx.row < 0 || ctx.row >= getRowCount()) return;
    const AccountRegisterPtr& reg = m_owner->registrations()[static_cast<size_t>(ctx.row)];
    if (!reg) return;
    const std::wstring text = itemText(*reg, m_owner->contractBanks());
    if (const ListViewStyle* s = listStyle(); s && isRowSelected(ctx)) dc.setTextColor(s->accentText);
    RECT c = ctx.contentRect;
    c.left += static_cast<int32_t>(4 * scaleX());
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

SIZE DlgFundTransferBank::ListBank::getSize(int32_t width, int32_t) {
    // An empty list still gets the height of one row, and a long one stops at kMaxShownRows. The 2
    // added below makes room for the frame that draw() puts around the rows.
    const int32_t shown = std::clamp<int32_t>(getRowCount(), 1, kMaxShownRows);
    return {width ? width : static_cast<int32_t>(120 * scaleX()), shown * getRowHeight(0) + 2};
}

void DlgFundTransferBank::ListBank::draw(VXDC& dc, const RECT& clip) {
    VXListViewHover::draw(dc, clip);
    if (const ListViewStyle* s = listStyle()) dc.frameRect(getRect(), s->border);
}

// ---- ComboBank ----

DlgFundTransferBank::ComboBank::ComboBank(DlgFundTransferBank* owner)
    : VXUIBaseFrame<VXComboBoxViewBaseT<ListBank>>(nullptr), m_owner(owner) {
    // Until this call the list has no owner, which is why its methods test m_owner first.
    dropList().setOwner(owner);
}

// The selection lives in the dialog as m_selected, shared by the combo, its list and run(). A row
// outside the registrations leaves it unchanged.
void DlgFundTransferBank::ComboBank::selectRow(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(m_owner->registrations().size())) return;
    m_owner->m_selected = row;
    repaint();
}

void DlgFundTransferBank::ComboBank::drawSelItem(VXDC& dc, const RECT& textRect) {
    const AccountRegisterPtr reg = m_owner->selectedRegistration();
    if (!reg) return;
    const std::wstring text = ListBank::itemText(*reg, m_owner->contractBanks());
    RECT r = textRect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// ---- DlgFundTransferBank ----

DlgFundTransferBank::DlgFundTransferBank() {
    VXUITheme* theme = getCurrentTheme();
    if (theme) {
        setStyle(&theme->dialogPanel);
        for (Button* b : {&m_balance, &m_details}) b->setButtonStyle(&theme->whiteButton);
        for (Button* b : {&m_toFutures, &m_toBank}) b->setButtonStyle(&theme->primaryButton);
        for (Label* l : {&m_bankLabel, &m_fundLabel, &m_bankPasswordLabel, &m_note, &m_queryLabel, &m_amountLabel})
            l->setLabelStyle(&theme->label);
    }
    m_balance.setText(L"银行账户");
    m_details.setText(L"转账明细");
    m_toFutures.setText(L"银行 -> 期货");
    m_toBank.setText(L"期货 -> 银行");
    // The edit's range leaves the top open; run() compares with kMaxAmount and answers a larger
    // amount with a message.
    m_amount.setRange(0, std::numeric_limits<double>::max());
    m_amount.setStep(0.01);
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{
             &m_bankLabel, &m_combo, &m_fundLabel, &m_fundPassword, &m_bankPasswordLabel, &m_bankPassword, &m_note,
             &m_queryLabel, &m_balance, &m_details, &m_amountLabel, &m_amount, &m_toFutures, &m_toBank})
        addChild(child);
}

// m_selected may lie outside the list: show() sets it to 0 whether or not there are registrations,
// and a failed query can bring a shorter list. Callers must therefore expect null.
AccountRegisterPtr DlgFundTransferBank::selectedRegistration() const {
    if (m_selected < 0 || m_selected >= static_cast<int32_t>(m_registrations.size())) return nullptr;
    return m_registrations[static_cast<size_t>(m_selected)];
}

void DlgFundTransferBank::Poster::operator()(std::function<void(DlgFundTransferBank&)> task) const {
    VXAppBase* app = VXAppBase::getApp();
    // Without an application object there is no UI thread to post to, and the outcome is dropped.
    if (!app) return;
    // Only the pointer travels; it is used once the dialog is known to live.
    app->uiThread().post([self = self, life = life, task = std::move(task)] {
        if (!life.expired()) task(*self);
    });
}

void DlgFundTransferBank::show(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    if (m_selected != 0) {
        m_selected = 0;
        m_combo.repaint();
    }
    wipe(m_fundPassword);
    wipe(m_bankPassword);
    m_amount.clear();
    m_account = account;
    // A pending transfer belongs to the account and not to the dialog, so the buttons are set from
    // the ledger once m_account has changed.
    showTransferState();
    if (m_account) {
        m_account->addRequest<ReqQryContractBankRequest>(
            [post = poster()](const std::vector<ContractBankPtr>& banks, CThostFtdcRspInfoField* info, bool timedOut) {
                // The error text is decoded here, on the callback's thread, and only copies are
                // posted: the info pointer is not carried over to the UI thread.
                std::wstring message = timedOut ? std::wstring(kBanksTimedOut) : errorOf(info);
                post([banks, message = std::move(message), timedOut](DlgFundTransferBank& dlg) {
                    dlg.onContractBanks(banks, message, timedOut);
                });
            });
        m_account->addRequest<ReqQryAccountregisterRequest>(
            [post = poster()](const std::vector<AccountRegisterPtr>& regs, CThostFtdcRspInfoField* info, bool timedOut) {
                std::wstring message = timedOut ? std::wstring(kBanksTimedOut) : errorOf(info);
                post([regs, message = std::move(message), timedOut](DlgFundTransferBank& dlg) {
                    dlg.onRegistrations(regs, message, timedOut);
                });
            });
        // Opened again after a transfer whose outcome is unknown: the
        // records may show it by now.
        if (BankTransferLedger::getInstance().state(*m_account) == BankTransferLedger::State::Unknown)
            queryRecords(m_account, std::string(), poster(), false);
    }
    wnd().show(parent, RECT{}, 0);
}

void DlgFundTransferBank::onContractBanks(std::vector<ContractBankPtr> banks, std::wstring message, bool) {
    m_banks = std::move(banks);
    m_combo.repaint();
    if (!message.empty()) showError(&wnd(), message.c_str());
}

void DlgFundTransferBank::onRegistrations(std::vector<AccountRegisterPtr> registrations, std::wstring message, bool) {
    m_registrations = std::move(registrations);
    if (!message.empty()) {
        // The index may now point past the list: the combo then shows nothing.
        m_combo.repaint();
        showError(&wnd(), message.c_str());
        return;
    }
    // A row chosen in the old list means nothing in the new one. If the new list is empty, row 0
    // is out of range too, so the combo stays blank and run() refuses with kNoRegistration.
    m_selected = 0;
    m_combo.repaint();
}

void DlgFundTransferBank::onButtonClicked(VXButtonView* button) {
    if (button == &m_toFutures) run(Action::ToFutures);
    else if (button == &m_toBank) run(Action::ToBank);
    else if (button == &m_balance) run(Action::Balance);
    else if (button == &m_details) run(Action::Details);
}

// The four buttons share the checks for an account and a registration. Details leaves first, as it
// needs no password or amount; Balance skips the amount and the ledger; a transfer passes through
// all of them. Each refusal returns before anything is sent.
void DlgFundTransferBank::run(Action action) {
    if (!m_account) {
        showError(&wnd(), kNoAccount);
        return;
    }
    const AccountRegisterPtr reg = selectedRegistration();
    if (!reg) {
        showError(&wnd(), kNoRegistration);
        return;
    }
    // Copies, so they stay valid when a new answer replaces m_registrations while a message box is
    // open or a request is under way.
    const std::string bankId = fieldText(reg->BankID), branchId = fieldText(reg->BankBranchID),
                      bankAccount = fieldText(reg->BankAccount);
    if (action == Action::Details) {
        queryRecords(m_account, bankId, poster(), true);
        return;
    }
    const bool transfer = action == Action::ToFutures || action == Action::ToBank;
    double amount = 0;
    if (transfer) {
        amount = m_amount.getValue();
        // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, whereas a
        // test for amount <= 0 would let it pass.
        if (!(amount > 0)) {
            showError(&wnd(), kNoAmount);
            m_amount.setFocus();
            return;
        }
        if (!std::isfinite(amount) || amount > kMaxAmount) {
            showError(&wnd(), kAmountTooLarge);
            m_amount.setFocus();
            return;
        }
    }
    // Refused rather than cut: a cut password is one the user never typed.
    if (password_length::tooLong(m_fundPassword.getText()) || password_length::tooLong(m_bankPassword.getText())) {
        showError(&wnd(), password_length::kTooLong);
        return;
    }
    BankTransferLedger& ledger = BankTransferLedger::getInstance();
    if (transfer) {
        // Only a Free account may go on. In the Unknown state the earlier transfer may have
        // reached the bank, so sending another could move the money twice.
        switch (ledger.state(*m_account)) {
        case BankTransferLedger::State::Free: break;
        case BankTransferLedger::State::Pending: showError(&wnd(), kTransferDue); return;
        case BankTransferLedger::State::Unknown: {
            // The account and the poster are copied before the box opens, because the dialog may
            // be gone when it closes; nothing after the box touches a member.
            const std::shared_ptr<AccountBase> account = m_account;
            const Poster post = poster();
            showError(&wnd(), kLastUnknown);
            // Asked again once the box is read: the records may show it by now.
            queryRecords(account, bankId, post, false);
            return;
        }
        }
    }
    // Converted only after the refusals above, and wiped when run() returns, whichever way it
    // leaves.
    const PasswordText fund(m_fundPassword.getText()), bank(m_bankPassword.getText());
    if (action == Action::Balance) {
        m_account->addRequest<ReqQueryBankAccountMoneyByFutureRequest>(
            bankAccount.c_str(), fund.narrow.c_str(), bank.narrow.c_str(), bankId.c_str(), branchId.c_str(),
            [post = poster()](CTP_677::CThostFtdcNotifyQueryAccountField* rec, CThostFtdcRspInfoField* info,
                              bool timedOut) {
                std::wstring message = resultMessage(kBalanceTimedOut, timedOut, rec, info), balance;
                // A success without a record leaves both strings empty, which onBalanceAnswer()
                // reports as kNoBalance.
                if (message.empty() && rec) balance = balanceText(rec->BankUseAmount, rec->BankFetchAmount);
                post([message = std::move(message), balance = std::move(balance)](DlgFundTransferBank& dlg) {
                    dlg.onBalanceAnswer(message, balance);
                });
            });
        return;
    }
    // The ledger entry is made before the request is queued, because the answer runs on another
    // thread and may come before addRequest() returns; answered() must find the transfer by then.
    // The state was Free just above, so a refusal here is unexpected and nothing is sent.
    if (!ledger.begin(*m_account, {action == Action::ToFutures ? "202001" : "202002", bankAccount, amount,
                                   m_account->getSessionId()})) {
        VX_ASSERT_FAIL();
        return;
    }
    // The ledger hears the answer on the library's thread, whether the dialog
    // still exists or not; an unknown outcome has the records asked for.
    auto answer = [post = poster(), weak = std::weak_ptr<AccountBase>(m_account), bankId](
                      CTP_677::CThostFtdcRspTransferField* rec, CThostFtdcRspInfoField* info, bool timedOut) {
        std::wstring message = resultMessage(kTransferTimedOut, timedOut, rec, info);
        // A record from the broker settles the outcome, even when it carries an error. Unknown
        // remains for a time-out, or for a lost link with no record: ErrorID -1 with the queue's
        // phrase is unknown, ErrorID -1 with other text is a plain failure.
        const bool unknown = timedOut || (!rec && outcomeUnknown(info));
        if (const std::shared_ptr<AccountBase> acc = weak.lock())
            BankTransferLedger::getInstance().answered(*acc, !unknown, rec ? rec->PlateSerial : 0);
        VXAppBase* app = VXAppBase::getApp();
        if (!app) return;
        // The life check is made here and not through the Poster call, because the Poster would
        // drop the whole task with the dialog, and the records must be asked for even then.
        app->uiThread().post([post, weak, bankId, message = std::move(message), unknown] {
            if (!post.life.expired()) post.self->onTransferAnswer(message);
            // Once its box is read (the records' answer may bring another).
            if (const std::shared_ptr<AccountBase> acc = weak.lock(); acc && unknown)
                queryRecords(acc, bankId, post, false);
        });
    };
    // Both branches move the answer, but only the chosen one is evaluated, so it is moved once.
    const bool queued =
        action == Action::ToFutures
            ? m_account->addRequest<ReqFromBankToFutureByFutureRequest>(amount, bankAccount.c_str(), fund.narrow.c_str(),
                                                                        bank.narrow.c_str(), bankId.c_str(),
                                                                        branchId.c_str(), std::move(answer))
            : m_account->addRequest<ReqFromFutureToBankByFutureRequest>(amount, bankAccount.c_str(), fund.narrow.c_str(),
                                                                        bank.narrow.c_str(), bankId.c_str(),
                                                                        branchId.c_str(), std::move(answer));
    // Not queued (the account's queue is not running): nothing will answer.
    if (queued) setTransferPending(true);
    else ledger.abandon(*m_account);
}

// The buttons are disabled in the Pending state only. In the Unknown state they stay enabled, so
// that a click reaches run(), which explains the refusal and queries the records again.
void DlgFundTransferBank::showTransferState() {
    setTransferPending(m_account &&
                       BankTransferLedger::getInstance().state(*m_account) == BankTransferLedger::State::Pending);
}

void DlgFundTransferBank::queryRecords(const std::shared_ptr<AccountBase>& account, const std::string& bankId,
                                       Poster post, bool shown) {
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    account->addRequest<ReqQryTransferSerialRequest>(
        bankId.c_str(), [post, weak = std::weak_ptr<AccountBase>(account), shown](
                            const std::vector<TransferSerialPtr>& records, CThostFtdcRspInfoField* info, bool timedOut) {
            std::wstring message = timedOut ? std::wstring(kDetailsTimedOut) : errorOf(info);
            // The ledger sees the records only when the query succeeded and the account still
            // exists. It is updated on this thread, so a transfer can be settled even if the
            // dialog has gone and no message appears.
            std::optional<BankTransferLedger::Settled> settled;
            if (message.empty())
                if (const std::shared_ptr<AccountBase> acc = weak.lock())
                    settled = BankTransferLedger::getInstance().onRecords(*acc, records);
            post([records, message = std::move(message), shown, settled](DlgFundTransferBank& dlg) {
                dlg.onTransferDetails(records, message, shown, settled);
            });
        });
}

void DlgFundTransferBank::setTransferPending(bool pending) {
    m_transferPending = pending;
    for (Button* b : {&m_toFutures, &m_toBank}) {
        if (pending) b->disable();
        else b->enable();
        b->repaint();
    }
}

void DlgFundTransferBank::onTransferAnswer(std::wstring message) {
    // The state is read from the ledger again, since the dialog may show another account by now.
    // It comes before the box so that the buttons are right while the message is open.
    showTransferState();
    if (message.empty()) showInfo(&wnd(), kTransferred);
    else showError(&wnd(), message.c_str());
}

std::wstring DlgFundTransferBank::balanceText(double usable, double withdrawable) {
    // Two decimals, one amount per line: 1234.5 is shown as 1234.50. onBalanceAnswer() strips the
    // carriage returns before showing the text.
    return fmt::format(L"银行可用金额：{:.2f}\r\n银行可取金额：{:.2f}\r\n", usable, withdrawable);
}

void DlgFundTransferBank::onBalanceAnswer(std::wstring message, std::wstring balance) {
    if (!message.empty()) {
        showError(&wnd(), message.c_str());
        return;
    }
    if (balance.empty()) {
        showError(&wnd(), kNoBalance);
        return;
    }
    // The box breaks lines at line feeds; a carriage return would be drawn.
    balance.erase(std::remove(balance.begin(), balance.end(), L'\r'), balance.end());
    showInfoLines(&wnd(), balance);
}

void DlgFundTransferBank::onTransferDetails(std::vector<TransferSerialPtr> records, std::wstring message, bool shown,
                                            std::optional<BankTransferLedger::Settled> settled) {
    // A settled transfer is announced first, even for a query the user did not start. The box may
    // outlast the dialog, so the weak pointer is taken before it opens and tested before another
    // member is used.
    if (settled) {
        showTransferState();
        const std::weak_ptr<char> alive = m_life;
        if (settled->done) showInfo(&wnd(), fmt::format(fmt::runtime(kLastDone), settled->plateSerial).c_str());
        else showError(&wnd(), fmt::format(fmt::runtime(kLastFailed), settled->error).c_str());
        if (alive.expired()) return;
    }
    // A query of its own for an unknown transfer: its failure leaves the
    // transfer unknown, which the next transfer's refusal tells.
    if (!shown) return;
    if (!message.empty()) {
        showError(&wnd(), message.c_str());
        return;
    }
    // The records are set before the window is shown, so it opens with the new rows.
    m_records.setRecords(std::move(records));
    m_records.wnd().show(&wnd(), RECT{}, 0);
}

void DlgFundTransferBank::onSize() {
    const RECT r = getRect();
    const float sx = wnd().getScaleX(), sy = wnd().getScaleY();
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const int labelLeft = r.left + X(kFieldGap), labelRight = labelLeft + X(kLabelWidth);
    const int fieldLeft = labelRight + X(kFieldGap), fieldRight = r.right - X(kFieldGap);
    const int fieldMiddle = (fieldLeft + fieldRight) / 2;
    int top = r.top + Y(kFieldGap);
    // Places one label and field, then moves top down by a row and a gap, 34 units at scale 1. The
    // rows therefore start at 8, 42, 76, 110, 144 and 178, and the transfer buttons at 212.
    auto row = [&](VXUIBase* label, VXUIBase* field) {
        if (label) label->setRect(RECT{labelLeft, top, labelRight, top + Y(kRowUnits)});
        if (field) field->setRect(RECT{fieldLeft, top, fieldRight, top + Y(kRowUnits)});
        top += Y(kRowUnits) + Y(kFieldGap);
    };
    row(&m_bankLabel, &m_combo);
    row(&m_fundLabel, &m_fundPassword);
    row(&m_bankPasswordLabel, &m_bankPassword);
    row(nullptr, &m_note);
    // The two query buttons share the row of m_queryLabel, so they are placed before row()
    // advances top. With a body from 0 to 400 at scale 1, the fields span 84 to 392 with their
    // middle at 238; the buttons then take 84 to 234 and 242 to 392.
    m_balance.setRect(RECT{fieldLeft, top, fieldMiddle - X(4), top + Y(kRowUnits)});
    m_details.setRect(RECT{fieldMiddle - X(4) + X(kFieldGap), top, fieldRight, top + Y(kRowUnits)});
    row(&m_queryLabel, nullptr);
    row(&m_amountLabel, &m_amount);
    // The transfer buttons have no label and split the whole width instead: in the same 400 units
    // they take 8 to 196 and 204 to 392.
    const int middle = (r.left + r.right) / 2;
    m_toFutures.setRect(RECT{r.left + X(kFieldGap), top, middle - X(4), top + Y(kRowUnits)});
    m_toBank.setRect(RECT{middle - X(4) + X(kFieldGap), top, r.right - X(kFieldGap), top + Y(kRowUnits)});
}
