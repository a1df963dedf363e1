#pragma once
// "银期转账": moves money between a trading account and a bank account the
// broker has registered for it, asks the bank's balance and lists the
// account's transfers (in the window "转账记录"). One instance lives with the
// main frame and is opened again for whichever account is selected.
//
// Everything goes through requests on the account's queue. Their callbacks
// run on the trader library's (or a timer) thread: they only build the
// message text and post it, with the received records, to the UI thread,
// where alone the dialog's lists and views are touched. The dialog outlives
// no callback unnoticed: each holds the dialog's life token weakly.
//
// A transfer is not sent again after a time-out (the broker may have acted),
// so it ends with one answer or one "转账超时，结果未知"; until then both
// transfer buttons stay disabled, so that one click cannot become two
// transfers. A transfer whose answer never came (a time-out, a lost link)
// has an unknown outcome: the account's transfer records are asked for,
// and no other transfer of the account goes until they show it
// (BankTransferLedger, which outlives the dialog).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "TradeUI/DlgAccountService/BankTransferLedger.h"
#include "TradeUI/DlgAccountService/DlgReportTransfer.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewVert.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

using ContractBankPtr = std::shared_ptr<const CTP_677::CThostFtdcContractBankField>;
using AccountRegisterPtr = std::shared_ptr<const CTP_677::CThostFtdcAccountregisterField>;

// The window: 388 × 268 units at its DPI, framed, neither sizable nor maximisable.
class WndFundTransferBank : public VXWnd {
public:
    static constexpr const wchar_t* kTitle = L"银期转账";
    static constexpr int kWidth = 388, kHeight = 268;
    WndFundTransferBank()
        : VXWnd(kTitle, VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing,
                nullptr) {}
    SIZE getInitSize() override {
        return SIZE{static_cast<int32_t>(kWidth * getScaleX()), static_cast<int32_t>(kHeight * getScaleY())};
    }
};

class DlgFundTransferBank : public VXWndUIBase<VXUIBase, WndFundTransferBank>, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kNoAccount = L"账号信息不存在";
    static constexpr const wchar_t* kNoRegistration = L"请选择银行账户";
    static constexpr const wchar_t* kNoAmount = L"转账金额必须大于0";
    // Beyond what any money figure of the program holds (±1e18): refused
    // rather than sent as a number the broker would have to guess at.
    static constexpr const wchar_t* kAmountTooLarge = L"转账金额过大";
    static constexpr double kMaxAmount = 1e18;
    static constexpr const wchar_t* kBanksTimedOut = L"查询银行信息超时";
    static constexpr const wchar_t* kTransferTimedOut = L"转账超时，结果未知";
    static constexpr const wchar_t* kTransferred = L"转账成功";
    static constexpr const wchar_t* kTransferDue = L"上笔转账尚未应答，请稍候";
    static constexpr const wchar_t* kLastUnknown = L"上笔转账结果未知，待转账记录查明后方可再转账";
    static constexpr const wchar_t* kLastDone = L"上笔转账已成功（流水号{}）";
    static constexpr const wchar_t* kLastFailed = L"上笔转账未成功：{}";
    static constexpr const wchar_t* kBalanceTimedOut = L"查询银行资金超时";
    static constexpr const wchar_t* kNoBalance = L"未查到银行资金信息";
    static constexpr const wchar_t* kDetailsTimedOut = L"查询转账明细超时";

    // The drop-down of the bank combo: one row of 30 units per registration,
    // at most 10 before it scrolls. Reads the dialog's lists, which change
    // only on the UI thread between two paints.
    class ListBank : public VXListViewHover<VXListViewVert> {
    public:
        static constexpr int32_t kRowHeight = 30, kMaxShownRows = 10;  // 96-DPI units

        ListBank(VXUIBase* parent, VXListView::INotify* listener);
        void setOwner(const DlgFundTransferBank* owner) { m_owner = owner; }

        // A bank account as shown: characters 3 to 5 become "*"; a longer
        // one than 9 ends with its last three characters, 9 in all.
        static std::string maskAccount(std::string_view account);
        // "{bank name}({masked account})"; the name is empty when no contract
        // bank has the registration's bank id.
        static std::wstring itemText(const CTP_677::CThostFtdcAccountregisterField& reg,
                                     const std::vector<ContractBankPtr>& banks);

        void onBeforeShow();
        void onAfterShow();

        int32_t getRowCount() override;
        int32_t getRowHeight(int32_t) override;
        bool isRowSelected(VXListRowContext& ctx) override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        SIZE getSize(int32_t width, int32_t height) override;
        void draw(VXDC& dc, const RECT& clip) override;

    private:
        const DlgFundTransferBank* m_owner = nullptr;
    };

    // The closed combo: the selected registration's text on its face.
    class ComboBank : public VXUIBaseFrame<VXComboBoxViewBaseT<ListBank>> {
    public:
        explicit ComboBank(DlgFundTransferBank* owner);
        void selectRow(int32_t row) override;
        void drawSelItem(VXDC& dc, const RECT& textRect) override;

    private:
        DlgFundTransferBank* m_owner;
    };

    DlgFundTransferBank();

    // Opened for the selected account: the first registration, empty
    // passwords and amount, the banks and registrations asked again, the
    // window over the main window.
    void show(const std::shared_ptr<AccountBase>& account, VXWnd* parent);

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

    // The answers, on the UI thread (posted by the callbacks).
    void onContractBanks(std::vector<ContractBankPtr> banks, std::wstring message, bool timedOut);
    void onRegistrations(std::vector<AccountRegisterPtr> registrations, std::wstring message, bool timedOut);
    void onTransferAnswer(std::wstring message);
    void onBalanceAnswer(std::wstring message, std::wstring balance);
    // `shown`: asked for by "转账明细" (the window opens), not to settle an
    // unknown transfer; `settled`: what the records told of one.
    void onTransferDetails(std::vector<TransferSerialPtr> records, std::wstring message, bool shown = true,
                           std::optional<BankTransferLedger::Settled> settled = std::nullopt);

    // "银行可用金额：…\r\n银行可取金额：…\r\n" with two decimals.
    static std::wstring balanceText(double usable, double withdrawable);

    const std::shared_ptr<AccountBase>& account() const { return m_account; }
    const std::vector<ContractBankPtr>& contractBanks() const { return m_banks; }
    const std::vector<AccountRegisterPtr>& registrations() const { return m_registrations; }
    int32_t selectedIndex() const { return m_selected; }
    // The selected registration, or null.
    AccountRegisterPtr selectedRegistration() const;
    // A transfer of the shown account sent and not answered yet.
    bool transferPending() const { return m_transferPending; }

    ComboBank& bankCombo() { return m_combo; }
    VXEdit& fundPasswordEdit() { return m_fundPassword; }
    VXEdit& bankPasswordEdit() { return m_bankPassword; }
    VXEditNumeric& amountEdit() { return m_amount; }
    VXButtonView& balanceButton() { return m_balance; }
    VXButtonView& detailsButton() { return m_details; }
    VXButtonView& toFuturesButton() { return m_toFutures; }
    VXButtonView& toBankButton() { return m_toBank; }
    DlgReportTransfer& records() { return m_records; }

private:
    enum class Action { ToFutures, ToBank, Balance, Details };
    void run(Action action);
    void setTransferPending(bool pending);
    // Buttons as the ledger has the account's last transfer.
    void showTransferState();
    // Made on the UI thread and handed to a callback: posts a task that runs
    // on the UI thread when the dialog still exists.
    struct Poster {
        DlgFundTransferBank* self;
        std::weak_ptr<char> life;
        void operator()(std::function<void(DlgFundTransferBank&)> task) const;
    };
    Poster poster() { return Poster{this, m_life}; }
    // Queues the account's records query; what it settles goes to the
    // ledger whether or not the dialog still exists. `shown`: "转账明细".
    static void queryRecords(const std::shared_ptr<AccountBase>& account, const std::string& bankId, Poster post,
                             bool shown);

    using Label = VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    using Button = VXButtonText<ButtonBorderRadiusView>;

    std::shared_ptr<AccountBase> m_account;
    std::vector<ContractBankPtr> m_banks;
    std::vector<AccountRegisterPtr> m_registrations;
    int32_t m_selected = -1;
    bool m_transferPending = false;

    Label m_bankLabel{L"银行："};
    ComboBank m_combo{this};
    Label m_fundLabel{L"资金密码："};
    VXUIBaseFrame<VXEditPassword> m_fundPassword{nullptr, nullptr};
    Label m_bankPasswordLabel{L"银行密码："};
    VXUIBaseFrame<VXEditPassword> m_bankPassword{nullptr, nullptr};
    Label m_note{L"注：银行密码是否需要因银行而异"};
    Label m_queryLabel{L"查询："};
    Button m_balance{nullptr, this};
    Button m_details{nullptr, this};
    Label m_amountLabel{L"转账金额："};
    VXUIBaseFrame<VXEditNumeric> m_amount{nullptr, nullptr};
    Button m_toFutures{nullptr, this};
    Button m_toBank{nullptr, this};

    DlgReportTransfer m_records;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // callbacks hold it weakly
};
