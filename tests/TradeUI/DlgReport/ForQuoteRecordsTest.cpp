// The quote-request records over an account's records as the broker's
// answers leave them: one row per request in reference order, the state as
// its text (an unknown state empty, with a record), the broker's message in
// column 163; no account or a row beyond the list gives empty rows; the
// dialog frames the grid above its button.

#include <string>

#include "Position/BooksFixture.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"
#include "tests/support/TestSupport.h"

namespace {

using books::put;

class ForQuoteRecordsTest : public books::BooksTest {
protected:
    void answer(const char* ref, char status, const char* message, bool last) {
        CTP_677::CThostFtdcForQuoteField r{};
        put(r.ForQuoteRef, ref);
        put(r.InstrumentID, "m2409-C-3000");
        put(r.InsertTime, "09:31:00");
        put(r.StatusMsg, message);
        r.ForQuoteStatus = status;
        account->OnRspQryForQuote(&r, nullptr, 0, last);
    }
    static std::wstring cell(DlgReportForQuoteGrid& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }
};

TEST_F(ForQuoteRecordsTest, RowsShowEachRequestAndItsState) {
    DlgReportForQuoteGrid grid;
    EXPECT_EQ(grid.getRowCount(), 0) << "no account";
    grid.setAccount(account);
    EXPECT_EQ(grid.getRowCount(), 0) << "an account without requests";
    answer("4", 'x', "", false);
    answer("1", 'a', "", false);
    answer("2", 'b', "", false);
    answer("3", 'c', "refused by exchange", true);
    ASSERT_EQ(grid.getRowCount(), 4) << "filled by the answer";
    struct Row {
        const wchar_t* state;
        const wchar_t* message;
        uint64_t asserts;
    } rows[] = {{L"已提交", L"", 0}, {L"已接受", L"", 0}, {L"已拒绝", L"refused by exchange", 0}, {L"", L"", 1}};
    for (int32_t r = 0; r < 4; ++r) {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(cell(grid, r, 157), rows[r].state) << r;
        EXPECT_EQ(asserts.delta(), rows[r].asserts) << r;
        EXPECT_EQ(cell(grid, r, 163), rows[r].message) << r;
        EXPECT_EQ(cell(grid, r, 63), L"m2409-C-3000");
        EXPECT_EQ(cell(grid, r, 203), L"09:31:00");
        EXPECT_EQ(cell(grid, r, 55), L"") << "no exchange record in the catalogue";
        EXPECT_EQ(cell(grid, r, 64), L"") << "other columns show nothing";
    }
    vxtest::AssertCounter asserts;
    EXPECT_EQ(cell(grid, 4, 157), L"") << "beyond the list";
    EXPECT_EQ(cell(grid, -1, 63), L"");
    EXPECT_EQ(asserts.delta(), 0u);
}

// The grid inside a one-pixel frame 16 from the edges, "确定" 80 wide and 26
// high 16 from the right and bottom, 8 below the frame.
TEST_F(ForQuoteRecordsTest, TheDialogFramesTheGridAboveItsButton) {
    DlgReportForQuote dlg;
    dlg.setRect(RECT{0, 0, 900, 700});
    dlg.onSize();
    EXPECT_EQ(dlg.grid().getRect(), (RECT{17, 17, 883, 649}));
    EXPECT_EQ(dlg.okButton().getRect(), (RECT{804, 658, 884, 684}));
}

}  // namespace
