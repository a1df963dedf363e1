// The bank-futures transfer window and its records window painted headless
// at 96 and 144 DPI against reference pictures
// (tests/TradeUI/DlgAccountService/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <cstring>
#include <memory>
#include <string>

#include "Include/VXFunctions.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgAccountService/DlgFundTransferBank.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {
namespace {

// Paints the transfer dialog and its records window from hand-made data and compares each with a
// reference picture for the DPI under test. No account is given; the tests play the broker's part
// by calling the dialog's answer handlers directly. The fixture's constructor fixes DPI and
// monitor first, and matches() repaints, handles what is pending and only then reads the surface.
class TransferPictures : public UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    TransferPictures() {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
    }
    ::testing::AssertionResult matches(VXWnd& wnd, const std::string& name) {
        wnd.getRoot()->repaint();
        hp->dispatchPending();
        // The name passed in is only a stem: "fund-transfer" at 96 DPI becomes "fund-transfer-96".
        return matchesGolden(hp->surface(wnd.getHWND()), name + "-" + std::to_string(GetParam()), 8);
    }
};

// One registered bank named by its contract bank, the account masked, and
// typed passwords and amount.
TEST_P(TransferPictures, TransferWindow) {
    DlgFundTransferBank dlg;
    dlg.show(nullptr, nullptr);
    auto bank = std::make_shared<CTP_677::CThostFtdcContractBankField>();
    std::strcpy(bank->BankID, "3");
    const std::string name = to_gbk(L"工商银行");
    // No terminator is copied; the struct was zeroed by make_shared, so the name ends where the
    // copied bytes do.
    std::memcpy(bank->BankName, name.data(), name.size());
    auto reg = std::make_shared<CTP_677::CThostFtdcAccountregisterField>();
    std::strcpy(reg->BankID, "3");
    std::strcpy(reg->BankAccount, "6222000000000001234");
    dlg.onContractBanks({bank}, L"", false);
    dlg.onRegistrations({reg}, L"", false);
    dlg.fundPasswordEdit().setText(L"fund");
    dlg.amountEdit().setText(L"1000.50");
    EXPECT_EQ(dlg.wnd().getTitle(), L"银期转账");
    EXPECT_TRUE(matches(dlg.wnd(), "fund-transfer"));
    dlg.wnd().destroyWnd();
}

TEST_P(TransferPictures, RecordsWindow) {
    DlgFundTransferBank dlg;
    dlg.show(nullptr, nullptr);
    std::vector<TransferSerialPtr> records;
    // One record for each direction: 202001 is bank to futures, 202002 futures to bank.
    for (const char* code : {"202001", "202002"}) {
        auto s = std::make_shared<CTP_677::CThostFtdcTransferSerialField>();
        s->PlateSerial = static_cast<int>(records.size()) + 1;
        std::strcpy(s->TradeCode, code);
        std::strcpy(s->BankAccount, "6222000000000001234");
        std::strcpy(s->TradeTime, "09:30:15");
        // Grows with the row, 1000.50 and then 2001.00, so swapped rows would show in the picture.
        s->TradeAmount = 1000.5 * (records.size() + 1);
        records.push_back(s);
    }
    dlg.onTransferDetails(records, L"");
    ASSERT_NE(dlg.records().wnd().getHWND(), nullptr);
    EXPECT_TRUE(matches(dlg.records().wnd(), "transfer-records"));
    // The records window goes first, while the dialog that gives access to it is still whole.
    dlg.records().wnd().destroyWnd();
    dlg.wnd().destroyWnd();
}

INSTANTIATE_TEST_SUITE_P(Dpi, TransferPictures, ::testing::Values(96u, 144u));

}  // namespace
}  // namespace vxtest
