// The market-watch panel headless: the tab it opens on, following another
// panel's instrument to the tab that holds it (and not to a watch list), the
// drop-down override of an exchange tab, and its columns kept in the layout.

#include <gtest/gtest.h>

#include <string>

#include "Halvane/Frame/Report/DlgReportQuote.h"
#include "QuoteSheetFixture.h"
#include "VXUtility/Json/Json.h"

namespace {

using quotesheet::QuoteSheetTest;

class DlgReportQuoteTest : public QuoteSheetTest {
protected:
    void SetUp() override {
        QuoteSheetTest::SetUp();
        main1 = instrument("mq2509", L"主力");
        shfe = instrument("sq2505", L"上期");
        block(L"1000", {main1});
        block(L"SYSBLK_SHFE_ALL", {shfe, main1});
        block(L"SYSBLK_SHFEQQ_ALL", {shfe});
    }
    CodeKey main1, shfe;
};

TEST_F(DlgReportQuoteTest, EmptyDefaultWatchListOpensOnTheMainContracts) {
    DlgReportQuote panel;
    EXPECT_EQ(panel.tabs().currentTab(), 1);
    EXPECT_EQ(panel.sheet().getBlockId(), L"1000");
    EXPECT_EQ(panel.tabs().getItemText(1), L"国内期货主力");
}

// The shown block holds the instrument: the tab stays; else the first fixed
// tab whose block holds it becomes current and shows that block; a code no
// fixed tab holds changes nothing.
TEST_F(DlgReportQuoteTest, AnotherPanelsInstrumentBringsUpItsTab) {
    DlgReportQuote panel;
    panel.showCodeKey(main1);
    EXPECT_EQ(panel.tabs().currentTab(), 1);
    panel.showCodeKey(shfe);
    EXPECT_EQ(panel.tabs().currentTab(), 2);
    EXPECT_EQ(panel.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
    const CodeKey elsewhere = instrument("ew2505", L"别处");
    block(L"U_TEST_ONLY", {elsewhere});
    panel.showCodeKey(elsewhere);
    EXPECT_EQ(panel.tabs().currentTab(), 2);
    EXPECT_EQ(panel.sheet().getBlockId(), L"SYSBLK_SHFE_ALL");
}

TEST_F(DlgReportQuoteTest, ChoosingTheDefaultBlockAgainClearsTheOverride) {
    DlgReportQuote panel;
    panel.tabs().setTabBlock(2, L"SYSBLK_SHFEQQ_ALL");
    EXPECT_EQ(panel.tabs().chosenBlock(2), L"SYSBLK_SHFEQQ_ALL");
    EXPECT_EQ(panel.tabs().getTabBlock(2)->getId(), L"SYSBLK_SHFEQQ_ALL");
    panel.tabs().setTabBlock(2, L"SYSBLK_SHFE_ALL");
    EXPECT_EQ(panel.tabs().chosenBlock(2), L"");
    EXPECT_EQ(panel.tabs().getTabBlock(2)->getId(), L"SYSBLK_SHFE_ALL");
}

// The sheet's columns go out under "dlgReport" / "q" and come back into a new
// panel; a "dlgReport" or "q" of the wrong type leaves the defaults.
TEST_F(DlgReportQuoteTest, ColumnsRoundTripThroughTheLayout) {
    std::string saved;
    int32_t defaultCols = 0;
    {
        DlgReportQuote panel;
        defaultCols = panel.sheet().getColCount();
        panel.sheet().toggleColItemVisible(0);
        ASSERT_EQ(panel.sheet().getColCount(), defaultCols - 1);
        JDocMut doc;
        doc.create();
        panel.saveLayout(doc);
        saved = JsonText(doc).text();
    }
    EXPECT_NE(saved.find("\"dlgReport\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"i\":2001"), std::string::npos) << saved;
    for (const std::string& text : {saved, std::string(R"({"i":2001,"dlgReport":"x"})"),
                                    std::string(R"({"i":2001,"dlgReport":{"q":7}})")}) {
        JDoc in(text.data(), text.size());
        ASSERT_TRUE(in.isValid());
        DlgReportQuote panel;
        panel.loadLayout(JObj(in.root()));
        EXPECT_EQ(panel.sheet().getColCount(), text == saved ? defaultCols - 1 : defaultCols) << text;
    }
}

}  // namespace
