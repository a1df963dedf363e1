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

// Checks the transfer dialog and its records window without a broker: the tests open the dialog
// with a null account and call its answer handlers themselves with hand-made records. The fixture
// sets DPI and monitor in its constructor, before a dialog exists. Two tests compare painted
// windows through matches(), and one checks the layout by its coordinates alone. Each test
// destroys its windows before the dialog, a local object, goes out of scope.
class TransferPictures : public UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    TransferPictures() {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
    }
    ::testing::AssertionResult matches(VXWnd& wnd, const std::string& name) {
        wnd.getRoot()->repaint();
        hp->dispatchPending();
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
    // Copies the name without a terminator; make_shared has zeroed the struct, so the bytes after
    // the name already end it. The four characters take eight bytes in GBK.
    std::memcpy(bank->BankName, name.data(), name.size());
    auto reg = std::make_shared<CTP_677::CThostFtdcAccountregisterField>();
    std::strcpy(reg->BankID, "3");
    std::strcpy(reg->BankAccount, "6222000000000001234");
    // The bank and the registration both carry BankID "3", which is what links the account to the
    // bank's name.
    dlg.onContractBanks({bank}, L"", false);
    dlg.onRegistrations({reg}, L"", false);
    dlg.fundPasswordEdit().setText(L"fund");
    dlg.amountEdit().setText(L"1000.50");
    EXPECT_EQ(dlg.wnd().getTitle(), L"银期转账");
    EXPECT_TRUE(matches(dlg.wnd(), "fund-transfer"));
    dlg.wnd().destroyWnd();
}

// Rows of 26 units from 8 below the top, 8 apart; the query buttons share
// the field column's halves; the transfer buttons share the window's.
TEST_P(TransferPictures, RowsFollowTheUnitGrid) {
    DlgFundTransferBank dlg;
    dlg.show(nullptr, nullptr);
    VXWnd& wnd = dlg.wnd();
    const float sx = wnd.getScaleX(), sy = wnd.getScaleY();
    // X and Y cut off the fraction of each scaled length. The sums below therefore add lengths
    // scaled one by one, as scaling a sum once could differ by a pixel.
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const SIZE initial = wnd.getInitSize();
    EXPECT_EQ(initial.cx, static_cast<int>(388 * sx));
    EXPECT_EQ(initial.cy, static_cast<int>(268 * sy));
    const RECT root = dlg.getRect();
    const int fieldLeft = X(8) + X(68) + X(8), fieldRight = root.right - X(8);
    // At a scale of 1.5 the margin is 12 and a row 39 high, so row 5 begins at 12 + 5 * (39 + 12)
    // = 267.
    auto rowTop = [&](int row) { return Y(8) + row * (Y(26) + Y(8)); };
    // The rows missing here are not all empty: 4 and 6 hold the buttons checked below.
    const struct {
        VXUIBase* view;
        int row;
    } fields[] = {{&dlg.bankCombo(), 0}, {&dlg.fundPasswordEdit(), 1}, {&dlg.bankPasswordEdit(), 2},
                  {&dlg.amountEdit(), 5}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.row);
        const RECT r = f.view->getRect();
        EXPECT_EQ(r.top, rowTop(f.row));
        EXPECT_EQ(r.bottom - r.top, Y(26));
        EXPECT_EQ(r.left, fieldLeft);
        EXPECT_EQ(r.right, fieldRight);
    }
    const int fieldMiddle = (fieldLeft + fieldRight) / 2;
    EXPECT_EQ(dlg.balanceButton().getRect().top, rowTop(4));
    EXPECT_EQ(dlg.balanceButton().getRect().right, fieldMiddle - X(4));
    // Starts from the left button's right edge and adds the full gap, so the space between the two
    // is exactly X(8) even where X(4) was rounded down.
    EXPECT_EQ(dlg.detailsButton().getRect().left, fieldMiddle - X(4) + X(8));
    EXPECT_EQ(dlg.detailsButton().getRect().right, fieldRight);
    const int middle = (root.left + root.right) / 2;
    EXPECT_EQ(dlg.toFuturesButton().getRect().top, rowTop(6));
    EXPECT_EQ(dlg.toFuturesButton().getRect().right, middle - X(4));
    EXPECT_EQ(dlg.toBankButton().getRect().right, root.right - X(8));
    // Only an upper bound: the last row must fit in the window but need not touch its bottom edge.
    EXPECT_LE(dlg.toBankButton().getRect().bottom, root.bottom);
    wnd.destroyWnd();
}

TEST_P(TransferPictures, RecordsWindow) {
    DlgFundTransferBank dlg;
    dlg.show(nullptr, nullptr);
    std::vector<TransferSerialPtr> records;
    for (const char* code : {"202001", "202002"}) {
        auto s = std::make_shared<CTP_677::CThostFtdcTransferSerialField>();
        // The size is read before the push, so the serials are 1 and 2 and the amounts below
        // 1000.50 and 2001.00.
        s->PlateSerial = static_cast<int>(records.size()) + 1;
        std::strcpy(s->TradeCode, code);
        std::strcpy(s->BankAccount, "6222000000000001234");
        std::strcpy(s->TradeTime, "09:30:15");
        s->TradeAmount = 1000.5 * (records.size() + 1);
        records.push_back(s);
    }
    dlg.onTransferDetails(records, L"");
    // Stops here if the details did not open the records window, since the picture is read through
    // its handle.
    ASSERT_NE(dlg.records().wnd().getHWND(), nullptr);
    EXPECT_TRUE(matches(dlg.records().wnd(), "transfer-records"));
    dlg.records().wnd().destroyWnd();
    dlg.wnd().destroyWnd();
}

// The layout test also runs at both DPIs but needs no pictures, so the references are four: two
// windows at two DPIs.
INSTANTIATE_TEST_SUITE_P(Dpi, TransferPictures, ::testing::Values(96u, 144u));

}  // namespace
}  // namespace vxtest
