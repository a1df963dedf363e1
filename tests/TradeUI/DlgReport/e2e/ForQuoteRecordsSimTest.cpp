// The quote-request records against the simulated broker: an account's grid
// opens empty and fills when the query's answer arrives (1072); a request the
// exchange refused shows "已拒绝" with the broker's text.

#include <string>

#include "OrderGridSimFixture.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"

namespace vxtest {
namespace {

using ForQuoteRecordsSim = OrderGridSim;

TEST_F(ForQuoteRecordsSim, TheGridFillsWithTheAnswerAndShowsARefusal) {
    auto a = ready(2, "u1");
    front.broker().refuseNextForQuote("询价被交易所拒绝");
    ASSERT_EQ(a->forQuoteInsert("m2409-C-3000"), nullptr);
    front.quiesce();
    DlgReportForQuoteGrid grid;
    grid.setAccount(a);
    EXPECT_EQ(grid.getRowCount(), 0);
    ASSERT_TRUE(a->addRequest<trade_requests::QryForQuote>());
    auto text = [&](int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return std::wstring(t ? t : L"");
    };
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 1; }));
    EXPECT_EQ(text(0, 157), L"已拒绝");
    EXPECT_EQ(text(0, 163), L"询价被交易所拒绝");
    EXPECT_EQ(text(0, 63), L"m2409-C-3000");
}

}  // namespace
}  // namespace vxtest
