// The bank-futures transfer dialog's texts without a broker: how a bank
// account is masked in the bank combo, a registration whose bank is not
// among the contract banks, the balance text, and the record grid's cells.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Include/VXFunctions.h"
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"

namespace {

using ListBank = DlgFundTransferBank::ListBank;

template <size_t N>
void setField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

TEST(BankAccountMask, KeepsTheEndsAndStarsTheMiddle) {
    const struct {
        const char* account;
        const char* shown;
    } cases[] = {
        {"6222000000000001234", "622***234"},  // 19: first three, stars, last three
        {"62220001", "622***01"},              // 8: first three, stars, last two
        {"622200012", "622***012"},            // 9: nothing cut
        {"6222000123", "622***123"},           // 10: the last three move in
        {"6222", "622*"},
        {"622", "622"},                        // 3 or fewer: unchanged
        {"62", "62"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(ListBank::maskAccount(c.account), c.shown);
    }
}

TEST(BankItemText, NamesTheContractBankOfTheRegistration) {
    auto bank = std::make_shared<CTP_677::CThostFtdcContractBankField>();
    setField(bank->BankID, "3");
    setField(bank->BankName, to_gbk(L"工商银行"));
    CTP_677::CThostFtdcAccountregisterField reg{};
    setField(reg.BankAccount, "6222000000000001234");
    setField(reg.BankID, "3");
    EXPECT_EQ(ListBank::itemText(reg, {bank}), L"工商银行(622***234)");
    // No contract bank with the registration's bank id: the name is empty.
    setField(reg.BankID, "4");
    EXPECT_EQ(ListBank::itemText(reg, {bank}), L"(622***234)");
    EXPECT_EQ(ListBank::itemText(reg, {}), L"(622***234)");
}

// Fields the broker filled to the last byte, without a terminator, are
// read to their width and no further.
TEST(BankItemText, FieldsWithoutTerminatorAreReadToTheirWidth) {
    auto bank = std::make_shared<CTP_677::CThostFtdcContractBankField>();
    std::memset(bank->BankID, '7', sizeof bank->BankID);
    std::memset(bank->BankName, 'N', sizeof bank->BankName);
    CTP_677::CThostFtdcAccountregisterField reg{};
    std::memset(reg.BankID, '7', sizeof reg.BankID);
    std::memset(reg.BankAccount, '9', sizeof reg.BankAccount);
    const std::wstring text = ListBank::itemText(reg, {bank});
    EXPECT_EQ(text, std::wstring(sizeof bank->BankName, L'N') + L"(999***999)");
}

TEST(BankBalanceText, TwoDecimalsEachOnItsOwnLine) {
    EXPECT_EQ(DlgFundTransferBank::balanceText(1000, 800.5), L"银行可用金额：1000.00\r\n银行可取金额：800.50\r\n");
}

TEST(TransferRecordCells, DirectionFromTheTradeCode) {
    const struct {
        const char* code;
        const wchar_t* text;
    } cases[] = {{"202001", L"银行 -> 期货"}, {"202002", L"期货 -> 银行"}, {"202003", L"未知"}, {"", L"未知"},
                 {"2020011", L"未知"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        char field[7] = {};
        std::memcpy(field, c.code, std::min(std::strlen(c.code), sizeof field));
        EXPECT_STREQ(DlgReportTransfer::directionText(field, sizeof field), c.text);
    }
}

TEST(TransferRecordCells, AmountWithTwoDecimalsOrAMarker) {
    const struct {
        double amount;
        const wchar_t* text;
    } cases[] = {
        {1000.5, L"1000.50"}, {0, L"0.00"}, {-12.5, L"-12.50"}, {1e18, L"1000000000000000000.00"},
        {1.1e18, L"-"},       {-1.1e18, L"-"}, {std::numeric_limits<double>::infinity(), L"-"},
        {std::nan(""), L"-"}, {DBL_MIN, L"..."}, {-DBL_MIN, L"..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(DlgReportTransfer::amountText(c.amount), c.text);
    }
}

}  // namespace
