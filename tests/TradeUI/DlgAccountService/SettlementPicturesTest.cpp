// The statement windows and the notice window painted headless at 96 and 144
// DPI against reference pictures (tests/TradeUI/DlgAccountService/golden;
// VX_UPDATE_GOLDEN=1 rewrites them): the confirmation window with two tabs,
// the viewer with a statement, and the notice window with two notices (its
// browser is a native child and paints nothing here).

#include <memory>
#include <string>

#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgAccountService/DlgConfirmSettlement.h"
#include "TradeUI/DlgAccountService/DlgSettlement.h"
#include "TradeUI/WebView/DlgTradeNotice.h"
#include "tests/VXCtrl/FakeWebRuntime.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {
namespace {

// Builds each dialog from accounts that are never logged in, hands it its text directly and
// compares the painted window with a stored picture. The fixture sets the DPI and the monitor in
// its constructor, so both are in place before a test body creates its dialog. Each test then
// fills the dialog, calls matches() and destroys the window while the dialog object still exists.
// This statement is the shared input of the confirmation and viewer tests, so changing a character
// in it can change the pictures of both.
const wchar_t* const kStatement =
    L"                         模拟期货有限公司\n"
    L"                  交易结算单(盯市) Settlement Statement(MTM)\n"
    L"客户号 Client ID：  u1          客户名称 Client Name：张三\n"
    L"日期 Date：20240105\n"
    L"\n"
    L"                  资金状况  币种：人民币  Account Summary  Currency：CNY\n"
    L"------------------------------------------------------------------------------\n"
    L"期初结存 Balance b/f：          1000000.00  基础保证金 Initial Margin：   0.00\n"
    L"出 入 金 Deposit/Withdrawal：         0.00  期末结存 Balance c/f：  1000000.00\n"
    L"------------------------------------------------------------------------------\n"
    L"\n"
    L"                                  持仓汇总 Positions\n"
    L"------------------------------------------------------------------------------\n"
    L"|   合约   |  买持  |    买均价    |  卖持  |    卖均价    |    持仓盯市盈亏 |\n"
    L"|Instrument|Long Pos|Avg Buy Price |Shrt Pos|Avg Sell Price|         MTM P/L |\n"
    L"------------------------------------------------------------------------------\n"
    L"|  ag2606  |      2 |     7625.000 |      0 |        0.000 |         -480.00 |\n"
    L"|  rb2610  |      0 |        0.000 |     10 |     3312.500 |         1250.00 |\n"
    L"------------------------------------------------------------------------------\n";

class SettlementPictures : public UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    SettlementPictures() {
        hp->setSystemDpi(GetParam());
        // The pixel size stays the same at both DPIs; only the DPI value follows the test
        // parameter.
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
    }
    std::shared_ptr<Account> account(const char* user, const wchar_t* nickname) {
        return std::make_shared<Account>(AccountMgr::newAccID(), user, nickname, "pw");
    }
    ::testing::AssertionResult matches(VXWnd& wnd, const std::string& name) {
        // The repaint comes first and the pending events are handled after it, so that work still
        // queued is done before the surface is compared.
        wnd.getRoot()->repaint();
        hp->dispatchPending();
        // The DPI becomes part of the picture's name, for example "confirm-settlement-144", so
        // each DPI has its own reference.
        return matchesGolden(hp->surface(wnd.getHWND()), name + "-" + std::to_string(GetParam()), 8);
    }
    // A fixture member, so it exists before the test body runs and outlives the dialogs that are
    // local to it.
    FakeWebRuntime web;
};

TEST_P(SettlementPictures, ConfirmationWithTwoTabs) {
    DlgConfirmSettlement dlg;
    dlg.addAccount(account("u1", L"张三"), false);
    dlg.addAccount(account("u2", L""), true);
    hp->dispatchPending();
    ASSERT_EQ(dlg.records().size(), 2u);
    // Not logged in: nothing was asked; the first tab gets a statement by hand.
    for (const auto& r : dlg.records()) r->text = kStatement;
    // The loop above wrote the text straight into the records, past the dialog, so the current one
    // has to be shown explicitly before the picture is taken.
    dlg.showText(dlg.current());
    EXPECT_TRUE(matches(dlg.wnd(), "confirm-settlement"));
    dlg.wnd().destroyWnd();
}

TEST_P(SettlementPictures, ViewerWithAStatement) {
    DlgSettlement dlg;
    dlg.show(account("u1", L"张三"), nullptr);
    dlg.onStatement(false, kStatement);
    // The year agrees with the date line of kStatement: 20240105 begins with 2024.
    EXPECT_EQ(dlg.date().year.getText(), L"2024");
    EXPECT_TRUE(matches(dlg.wnd(), "settlement-viewer"));
    dlg.wnd().destroyWnd();
}

TEST_P(SettlementPictures, NoticeWithTwoTabs) {
    DlgTradeNotice dlg;
    dlg.addContent(account("u1", L"张三"), std::make_shared<const std::wstring>(L"<p>通知</p>"));
    dlg.addContent(account("u2", L""), std::make_shared<const std::wstring>(L"<p>公告</p>"));
    hp->dispatchPending();
    EXPECT_TRUE(matches(dlg.wnd(), "trade-notice"));
    dlg.wnd().destroyWnd();
}

// Three tests at two DPIs make six cases, each with its own picture.
INSTANTIATE_TEST_SUITE_P(Dpi, SettlementPictures, ::testing::Values(96u, 144u));

}  // namespace
}  // namespace vxtest
