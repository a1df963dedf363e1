// The instrument list panel: empty before any trade front answered, filled
// from the trade list when shown again, its columns from the fixed field list
// when the configuration has none, no sort and no header menu.

#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/VXWnd.h"
#include "support/SavedCatalogueServices.h"
#include "support/TradeCatalogue.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "TradeUI/DlgReport/DlgReportCodeList.h"
#include "VXQuotation/CodeInfos.h"

namespace {

class DlgReportCodeListTest : public hubtest::HubTest {
protected:
    DlgReportCodeListTest() { EXPECT_EQ(app->init(), 0); }
    void TearDown() override { CodeInfos::getInstance().setTradeCodeInfos(0, nullptr); }
    static std::wstring cell(DlgReportCodeList& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }

    vxtest::SavedCatalogueServices services{&CatalogueServices::tradingDay};  // the cases set the catalogue's day
};

TEST_F(DlgReportCodeListTest, EmptyBeforeTheTradeListFilledWhenShownAgain) {
    CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
    VXUIBase parent;
    auto* panel = parent.addNewChild<DlgReportCodeList>();
    panel->updateRows();
    EXPECT_EQ(panel->getRowCount(), 0);
    EXPECT_EQ(cell(*panel, 0, 63), L"");
    // The three columns of the fixed list: code, name, market.
    ASSERT_EQ(panel->getColCount(), 3);
    EXPECT_EQ(panel->getColFieldID(0), 63);
    EXPECT_EQ(panel->getColFieldID(1), 64);
    EXPECT_EQ(panel->getColFieldID(2), 54);
    EXPECT_EQ(panel->getCol(2)->caption, L"市场代码");
    EXPECT_EQ(panel->getColAlign(0), 2);

    vxtest::setCatalogueTradingDay();
    auto codes = vxtest::buildTradeCatalogue();
    vxtest::installTradeCatalogue(codes);
    EXPECT_EQ(panel->getRowCount(), 0) << "counted when shown, not when the list arrives";
    panel->hide();
    panel->show();
    ASSERT_EQ(panel->getRowCount(), static_cast<int32_t>(codes->codeCount()));
    const CodeInfoPtr first = codes->getCodeInfo(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(cell(*panel, 0, 63), first->getCellText(63));
    EXPECT_FALSE(cell(*panel, 0, 63).empty());
    // A row beyond a list replaced by a shorter one is empty.
    EXPECT_EQ(cell(*panel, panel->getRowCount() + 5, 63), L"");
    // A panel made once the list is there shows it at once.
    auto* later = parent.addNewChild<DlgReportCodeList>();
    EXPECT_EQ(later->getRowCount(), static_cast<int32_t>(codes->codeCount()));
}

// Clicks on the captions, left and right, change neither the rows' order nor
// open anything: the panel has no sort and no header menu.
TEST_F(DlgReportCodeListTest, CaptionClicksNeitherSortNorOpenAMenu) {
    vxtest::setCatalogueTradingDay();
    auto codes = vxtest::buildTradeCatalogue();
    vxtest::installTradeCatalogue(codes);
    auto& hp = static_cast<HeadlessPlatform&>(UIPlatform::get());
    VXUIBase root;
    VXWnd wnd(L"codes", 0u, &root);
    auto* panel = root.addNewChild<DlgReportCodeList>();
    wnd.show(nullptr, RECT{0, 0, 600, 400}, 0);
    root.setRect({0, 0, 600, 400});
    panel->setRect({0, 0, 600, 400});
    ASSERT_GT(panel->getRowCount(), 1);
    auto firstColumn = [&] {
        std::vector<std::wstring> out;
        for (int32_t r = 0; r < panel->getRowCount(); ++r) out.push_back(cell(*panel, r, 63));
        return out;
    };
    const std::vector<std::wstring> before = firstColumn();
    const size_t windows = hp.stacking().size();
    const RECT head = panel->getHeadRect();
    const POINT caption{head.left + 40, (head.top + head.bottom) / 2};
    for (int button : {1, 1, 3}) {
        hp.injectMotion(wnd.getHWND(), caption);
        hp.injectButton(wnd.getHWND(), NativeButtonKind::Press, button, caption);
        hp.injectButton(wnd.getHWND(), NativeButtonKind::Release, button, caption);
        hp.dispatchPending();
        hp.advanceClock(1000);  // no double click
    }
    EXPECT_EQ(firstColumn(), before);
    EXPECT_EQ(hp.stacking().size(), windows) << "no pop-up opened";
    wnd.destroyWnd();
}

}  // namespace
