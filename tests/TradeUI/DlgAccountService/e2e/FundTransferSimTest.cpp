// The bank-futures transfer dialog against the simulated broker, headless:
// the banks and registrations it asks for on opening, transfers both ways
// with the checks before them (amount, password lengths), the broker's
// refusals and silence, a transfer whose answer comes too late (its outcome
// unknown until the transfer records show it, also across a dialog gone and
// opened again), the bank balance and the transfer records.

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

    // The same, with steps that may wait for boxes (boxesSoFar).
    std::vector<std::string> scriptAnswers(std::vector<DialogDriver::Step> steps, size_t boxes) {
        steps.push_back(boxesSeen(running, boxes));
        DialogDriver d(*hp, dlg->wnd(), std::move(steps));
        running = &d;
        DialogDriver::runUntil([&] { return d.finished(); });
        d.stop();
        running = nullptr;
        EXPECT_TRUE(d.finished());
        return d.boxes;
    }
    size_t boxesSoFar() const { return running ? running->boxes.size() : 0; }

    std::unique_ptr<DlgFundTransferBank> dlg;
    const DialogDriver* running = nullptr;  // the driver of scriptAnswers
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

// A transfer is not sent again after its time-out: one "转账超时，结果未知",
// the transfer buttons disabled until it came, and the records asked for.
// They never show it (the broker never saw it): a next transfer is refused.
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
    EXPECT_EQ(boxes, std::vector<std::string>{"错误提示|转账超时，结果未知"});
    DialogDriver::runUntil([&] { return countOf("ReqQryTransferSerial") == 1 && idle(*account); });
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_EQ(countOf("ReqQryTransferSerial"), 1u);
    EXPECT_FALSE(dlg->toFuturesButton().isDisabled());
    EXPECT_FALSE(dlg->toBankButton().isDisabled());
    EXPECT_DOUBLE_EQ(front.broker().account("9999", "u1")->banks[0].balance, 5000);
    EXPECT_EQ(script({press(dlg->toBankButton(), L"10")}, 1),
              std::vector<std::string>{"错误提示|上笔转账结果未知，待转账记录查明后方可再转账"});
    EXPECT_EQ(countOf("ReqFromFutureToBankByFuture"), 0u);
}

// The broker moves the money only after the dialog's time-out (its answer
// comes late): "结果未知", and the records are asked for. Until a records
// answer shows the transfer a second one is refused and sends nothing; the
// records showing it say so, and the next transfer goes.
TEST_F(FundTransferSim, ATransferAnsweredAfterItsTimeOutIsUnknownUntilTheRecordsShowIt) {
    auto account = loggedIn();
    open(account);
    // The broker acts a second after the time-out. The records query that
    // follows waits behind it at the front, well within its own time-out.
    TimingProfile::getInstance().tradeRequestTimeout = ms(2000);
    front.delay("ReqFromBankToFutureByFuture", 3000);
    // The records asked for at the time-out lag behind the broker: none yet.
    front.answer("ReqQryTransferSerial", "OnRspQryTransferSerial", {});
    const auto& broker = front.broker();
    const std::vector<std::string> boxes = scriptAnswers({
        press(dlg->toFuturesButton(), L"10"),
        // The late answer came and the lagging records said nothing.
        [&] { return countOf("ReqQryTransferSerial") == 1 && idle(*account); },
        [&] {
            EXPECT_DOUBLE_EQ(broker.account("9999", "u1")->banks[0].balance, 4990);
            EXPECT_EQ(BankTransferLedger::getInstance().state(*account), BankTransferLedger::State::Unknown);
            return true;
        },
        press(dlg->toFuturesButton(), L"10"),
        // Its refusal asks again: the broker's records show the transfer.
        [&] { return boxesSoFar() >= 3; },
        press(dlg->toFuturesButton(), L"10"),
    }, 4);
    const int serial = broker.account("9999", "u1")->serials.at(0).PlateSerial;
    EXPECT_EQ(boxes, (std::vector<std::string>{"错误提示|转账超时，结果未知",
                                               "错误提示|上笔转账结果未知，待转账记录查明后方可再转账",
                                               "信息提示|上笔转账已成功（流水号" + std::to_string(serial) + "）",
                                               "信息提示|转账成功"}));
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 2u);
    EXPECT_DOUBLE_EQ(broker.account("9999", "u1")->banks[0].balance, 4980);
}

// The dialog goes (closed and destroyed) while its transfer's answer is due:
// the late answer touches nothing of it, the records are still asked for,
// and the outcome, still unknown, refuses a transfer from the dialog made
// and opened again until the records show the first.
TEST_F(FundTransferSim, ADialogGoneWhileItsAnswerIsDueStillBlocksTheNextTransfer) {
    auto account = loggedIn();
    open(account);
    // As above: the broker acts a second after the time-out.
    TimingProfile::getInstance().tradeRequestTimeout = ms(2000);
    front.delay("ReqFromBankToFutureByFuture", 3000);
    // The one asked at the time-out and the one at the next opening: none yet.
    front.answer("ReqQryTransferSerial", "OnRspQryTransferSerial", {}, 0, {}, 2);
    dlg->amountEdit().setText(L"10");
    DialogDriver::click(*hp, dlg->wnd(), dlg->toFuturesButton());
    DialogDriver::runUntil([&] { return countOf("ReqFromBankToFutureByFuture") == 1; });
    ASSERT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    dlg->wnd().destroyWnd();
    dlg.reset();
    DialogDriver::runUntil([&] { return countOf("ReqQryTransferSerial") == 1 && idle(*account); });
    ASSERT_EQ(countOf("ReqQryTransferSerial"), 1u);
    EXPECT_DOUBLE_EQ(front.broker().account("9999", "u1")->banks[0].balance, 4990) << "the broker moved it";
    EXPECT_EQ(BankTransferLedger::getInstance().state(*account), BankTransferLedger::State::Unknown);

    dlg = std::make_unique<DlgFundTransferBank>();
    open(account);
    const std::vector<std::string> boxes = scriptAnswers({
        [&] { return countOf("ReqQryTransferSerial") == 2 && idle(*account); },
        press(dlg->toFuturesButton(), L"10"),
        [&] { return boxesSoFar() >= 2; },
        press(dlg->toFuturesButton(), L"10"),
    }, 3);
    const int serial = front.broker().account("9999", "u1")->serials.at(0).PlateSerial;
    EXPECT_EQ(boxes, (std::vector<std::string>{"错误提示|上笔转账结果未知，待转账记录查明后方可再转账",
                                               "信息提示|上笔转账已成功（流水号" + std::to_string(serial) + "）",
                                               "信息提示|转账成功"}));
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 2u);
    EXPECT_DOUBLE_EQ(front.broker().account("9999", "u1")->banks[0].balance, 4980);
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
