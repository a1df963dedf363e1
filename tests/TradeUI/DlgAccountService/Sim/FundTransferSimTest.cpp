// The bank-futures transfer dialog against the simulated broker, headless:
// the banks and registrations it asks for on opening, transfers both ways
// with the checks before them (amount, password lengths), the broker's
// refusals and silence, the bank balance and the transfer records.

#include <memory>
#include <string>
#include <vector>

#include "AccountDialogSim.h"
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"

namespace vxtest {
namespace {

constexpr const char* kBankAccount = "6222000000000001234";

class FundTransferSim : public AccountDialogSim {
protected:
    void SetUp() override {
        AccountDialogSim::SetUp();
        // Answers come at once; a loaded machine must not turn them into
        // time-outs (the silent broker's test shortens it again).
        TimingProfile::getInstance().tradeRequestTimeout = ms(3000);
        front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
            a.banks = {simctp::SimBank{"3", "0001", kBankAccount, "工商银行", 5000}};
        });
        dlg = std::make_unique<DlgFundTransferBank>();
    }
    void TearDown() override {
        dlg.reset();
        AccountDialogSim::TearDown();
    }

    // Opens the dialog for the account and waits for its registrations.
    void open(const std::shared_ptr<Account>& account) {
        dlg->show(account, nullptr);
        DialogDriver::runUntil([&] { return !dlg->registrations().empty(); });
        ASSERT_EQ(dlg->registrations().size(), 1u);
    }

    // Types the amount and both passwords and presses a button.
    DialogDriver::Step press(VXButtonView& button, std::wstring amount, std::wstring fund = L"",
                             std::wstring bank = L"") {
        return [this, &button, amount, fund, bank] {
            dlg->amountEdit().setText(amount);
            dlg->fundPasswordEdit().setText(fund);
            dlg->bankPasswordEdit().setText(bank);
            DialogDriver::click(*hp, dlg->wnd(), button);
            return true;
        };
    }
    // Runs the steps on the open dialog; the boxes it saw.
    std::vector<std::string> script(std::vector<DialogDriver::Step> steps, size_t boxes) {
        const DialogDriver* driver = nullptr;
        steps.push_back(boxesSeen(driver, boxes));
        DialogDriver d(*hp, dlg->wnd(), std::move(steps));
        driver = &d;
        DialogDriver::runUntil([&] { return d.finished(); });
        d.stop();
        EXPECT_TRUE(d.finished());
        return d.boxes;
    }

    std::unique_ptr<DlgFundTransferBank> dlg;
};

// Opening asks for the contract banks and the registrations; the combo
// shows the bank's name and the masked account of the first registration.
TEST_F(FundTransferSim, OpeningListsTheRegisteredBankMasked) {
    auto account = loggedIn();
    open(account);
    EXPECT_EQ(dlg->wnd().getTitle(), L"银期转账");
    EXPECT_EQ(dlg->selectedIndex(), 0);
    DialogDriver::runUntil([&] { return !dlg->contractBanks().empty(); });
    EXPECT_EQ(DlgFundTransferBank::ListBank::itemText(*dlg->selectedRegistration(), dlg->contractBanks()),
              L"工商银行(622***234)");
    EXPECT_EQ(countOf("ReqQryContractBank"), 1u);
    auto reg = receivedOf("ReqQryAccountregister").at(0).as<CTP_677::CThostFtdcQryAccountregisterField>();
    EXPECT_EQ(textOf(reg.BrokerID), "9999");
    EXPECT_EQ(textOf(reg.AccountID), "u1");
}

struct TransferCase {
    const char* name;
    bool toFutures;
    std::wstring amount, fund, bank;
    std::string box;
    double bankAfter;       // the bank line's balance at the broker afterwards
    double deposit, withdraw;
};

// Each case through the dialog's own buttons; every refusal before the
// broker leaves nothing sent.
TEST_F(FundTransferSim, TransfersAndTheirChecksAgainstTheBroker) {
    const std::wstring p40(40, L'p'), p41(41, L'p'), c13(13, L'密'), c14(14, L'密');
    const TransferCase cases[] = {
        {"bank to futures", true, L"1000.5", L"", L"", "信息提示|转账成功", 3999.5, 1000.5, 0},
        {"futures to bank", false, L"200", L"", L"", "信息提示|转账成功", 5200, 0, 200},
        {"empty amount", true, L"", L"", L"", "错误提示|转账金额必须大于0", 5000, 0, 0},
        {"zero amount", false, L"0", L"", L"", "错误提示|转账金额必须大于0", 5000, 0, 0},
        {"1e20", true, L"100000000000000000000", L"", L"", "错误提示|转账金额过大", 5000, 0, 0},
        {"bank short: the broker's text", true, L"9000", L"", L"", "错误提示|CTP:银行余额不足", 5000, 0, 0},
        {"40-byte passwords pass", true, L"1", p40, p40, "信息提示|转账成功", 4999, 1, 0},
        {"41-byte fund password", true, L"1", p41, L"", "错误提示|密码长度不能超过40！", 5000, 0, 0},
        {"41-byte bank password", false, L"1", L"", p41, "错误提示|密码长度不能超过40！", 5000, 0, 0},
        {"13 Chinese characters pass", false, L"1", c13, c13, "信息提示|转账成功", 5001, 0, 1},
        {"14 Chinese characters", true, L"1", L"", c14, "错误提示|密码长度不能超过40！", 5000, 0, 0},
    };
    auto account = loggedIn();
    open(account);
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
            a.banks[0].balance = 5000;
            a.money.deposit = a.money.withdraw = 0;
        });
        const size_t before = countOf("ReqFromBankToFutureByFuture") + countOf("ReqFromFutureToBankByFuture");
        VXButtonView& button = c.toFutures ? dlg->toFuturesButton() : dlg->toBankButton();
        EXPECT_EQ(script({press(button, c.amount, c.fund, c.bank)}, 1), std::vector<std::string>{c.box});
        ASSERT_TRUE(idle(*account));
        const bool sent = c.box.find("CTP:") != std::string::npos || c.box.find("转账成功") != std::string::npos;
        const size_t after = countOf("ReqFromBankToFutureByFuture") + countOf("ReqFromFutureToBankByFuture");
        EXPECT_EQ(after - before, sent ? 1u : 0u);
        const simctp::SimAccount broker = *front.broker().account("9999", "u1");
        EXPECT_DOUBLE_EQ(broker.banks[0].balance, c.bankAfter);
        EXPECT_DOUBLE_EQ(broker.money.deposit, c.deposit);
        EXPECT_DOUBLE_EQ(broker.money.withdraw, c.withdraw);
        if (sent) {
            auto rec = receivedOf(c.toFutures ? "ReqFromBankToFutureByFuture" : "ReqFromFutureToBankByFuture")
                           .back()
                           .as<CTP_677::CThostFtdcReqTransferField>();
            EXPECT_EQ(textOf(rec.BankAccount), kBankAccount);
            EXPECT_EQ(textOf(rec.BankID), "3");
            EXPECT_EQ(textOf(rec.BankBranchID), "0001");
            EXPECT_EQ(textOf(rec.Password), to_narrowString(c.fund));
            EXPECT_EQ(textOf(rec.BankPassWord), to_narrowString(c.bank));
        }
        if (c.amount.empty()) EXPECT_EQ(dlg->wnd().getFocusView(), &dlg->amountEdit());
        EXPECT_FALSE(dlg->toFuturesButton().isDisabled());
    }
}

// A transfer is not sent again after its time-out: one "转账超时", and the
// transfer buttons stay disabled until it came.
TEST_F(FundTransferSim, SilentBrokerTimesTheTransferOutOnceWithTheButtonsDisabledUntilThen) {
    auto account = loggedIn();
    open(account);
    front.ignore("ReqFromBankToFutureByFuture", 1);
    TimingProfile::getInstance().tradeRequestTimeout = ms(1500);
    bool disabledWhilePending = false;
    const auto boxes = script({press(dlg->toFuturesButton(), L"10"),
                               // Once the broker has the request (the click is
                               // handled in a later turn), well before its time-out.
                               [&] {
                                   if (countOf("ReqFromBankToFutureByFuture") == 0) return false;
                                   disabledWhilePending = dlg->transferPending() &&
                                                          dlg->toFuturesButton().isDisabled() &&
                                                          dlg->toBankButton().isDisabled();
                                   return true;
                               }},
                              1);
    EXPECT_TRUE(disabledWhilePending);
    EXPECT_EQ(boxes, std::vector<std::string>{"错误提示|转账超时"});
    ASSERT_TRUE(idle(*account));
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_FALSE(dlg->toFuturesButton().isDisabled());
    EXPECT_FALSE(dlg->toBankButton().isDisabled());
    EXPECT_DOUBLE_EQ(front.broker().account("9999", "u1")->banks[0].balance, 5000);
}

// "银行账户" shows the bank's usable and withdrawable money, two decimals each.
TEST_F(FundTransferSim, BankBalanceIsShownWithTwoDecimals) {
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.banks[0].balance = 800.5; });
    auto account = loggedIn();
    open(account);
    EXPECT_EQ(script({press(dlg->balanceButton(), L"", L"fund", L"bank")}, 1),
              std::vector<std::string>{"信息提示|银行可用金额：800.50银行可取金额：800.50"});
    auto rec = receivedOf("ReqQueryBankAccountMoneyByFuture").at(0).as<CTP_677::CThostFtdcReqQueryAccountField>();
    EXPECT_EQ(textOf(rec.BankAccount), kBankAccount);
    EXPECT_EQ(textOf(rec.Password), "fund");
    EXPECT_EQ(textOf(rec.BankPassWord), "bank");
}

// "转账明细" fills "转账记录" with the broker's records in their order.
TEST_F(FundTransferSim, TransferRecordsNameTheirDirection) {
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
        for (const char* code : {"202001", "202002", "202009"}) {
            CTP_677::CThostFtdcTransferSerialField s{};
            s.PlateSerial = static_cast<int>(a.serials.size()) + 7;
            std::strcpy(s.TradeCode, code);
            std::strcpy(s.BankAccount, kBankAccount);
            std::strcpy(s.TradeTime, "09:30:00");
            s.TradeAmount = 12.5;
            a.serials.push_back(s);
        }
    });
    auto account = loggedIn();
    open(account);
    DialogDriver::click(*hp, dlg->wnd(), dlg->detailsButton());
    DialogDriver::runUntil([&] { return dlg->records().wnd().getHWND() != nullptr; });
    ASSERT_NE(dlg->records().wnd().getHWND(), nullptr);
    EXPECT_EQ(dlg->records().wnd().getTitle(), L"转账记录");
    DlgReportTransfer& grid = dlg->records();
    ASSERT_EQ(grid.getRowCount(), 3);
    const std::vector<std::wstring> directions = {L"银行 -> 期货", L"期货 -> 银行", L"未知"};
    for (int32_t row = 0; row < 3; ++row) {
        VXCellValue v;
        EXPECT_EQ(std::wstring(grid.getCellText(row, 8052, v)), directions[static_cast<size_t>(row)]);
        EXPECT_EQ(std::wstring(grid.getCellText(row, 8050, v)), std::to_wstring(row + 7));
        EXPECT_EQ(std::wstring(grid.getCellText(row, 8053, v)), L"12.50");
    }
}

}  // namespace
}  // namespace vxtest
