// The dialog "新建套利合约", its leg boxes and the two inter pages: what
// each "确定" puts into the catalogue and the target list, and what it
// refuses.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "tests/Halvane/Frame/Spread/SpreadEditorFixture.h"
#include "tests/TradeUI/DlgAccountService/DialogDriver.h"

namespace spreadtest {
namespace {

using ::testing::ElementsAre;

// Runs the spread dialog at three depths: a leg box on its own, a page confirmed through ok(), and
// the whole dialog clicked in its own loop. A test first gives a leg its variety, which fills the
// contract list, then ticks contracts and confirms. The result is read from three places: the
// spreads in the catalogue, the names in the target list, and the count of kMsgBlockCodesChanged
// posts. Message boxes are collected as "title|text". The catalogue is reached through shared
// instances, so a test that swaps it, or reuses a name, puts things back itself.
class SpreadEditorTest : public SpreadEditorFixture {};

TEST_F(SpreadEditorTest, OpensOnPageZeroAndPagesKeepTheirInput) {
    DlgSetArbitrage dlg(nullptr);
    EXPECT_EQ(dlg.currentPageIndex(), 0);
    EXPECT_EQ(dlg.pageList().getSelectedRow(), 0);
    auto* first = dynamic_cast<DlgSubArbitrageIntertemporal*>(dlg.page(0));
    ASSERT_NE(first, nullptr);
    // The variety goes in before the tick, because it decides which contracts the leg lists.
    first->legA().setVariety(variety(L"rb"));
    tick(first->legA(), {"rb2505"});

    dlg.selectPage(2);
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(dlg.page(2)->isHidden());
    dlg.selectPage(7);  // beyond the rows: ignored
    EXPECT_EQ(dlg.currentPageIndex(), 2);
    dlg.selectPage(0);
    // The same object must come back. A page rebuilt on each switch would lose the tick checked
    // next.
    EXPECT_EQ(dlg.page(0), first);
    EXPECT_THAT(marked(first->legA()), ElementsAre("rb2505"));
}

// The constructor shows page 0 before the window has sized the dialog: that
// layout must wait for the size. Laid out at no size, the leg lists got
// inverted rectangles, and their scroll bars negative pages (an assert record
// each time the dialog opened).
TEST_F(SpreadEditorTest, TheFirstPageIsLaidOutOnlyOnceTheDialogHasASize) {
    // An empty rectangle is not inverted: RECT{0,0,0,0} passes, while a right edge left of the
    // left edge fails. Before sizing the leg rectangles may be empty, just never crossed.
    auto inverted = [](const RECT& r) { return r.right < r.left || r.bottom < r.top; };
    DlgSetArbitrage dlg(nullptr);
    auto* first = dynamic_cast<DlgSubArbitrageIntertemporal*>(dlg.page(0));
    ASSERT_NE(first, nullptr);
    for (auto* leg : {&first->legA(), &first->legB()}) {
        EXPECT_FALSE(inverted(leg->getRect()));
        EXPECT_FALSE(inverted(leg->list().getRect()));
    }
    // The first real size must trigger the postponed layout, so from here the rectangles have to
    // be non-empty.
    dlg.setRect(RECT{0, 0, DlgSetArbitrage::kWidth, DlgSetArbitrage::kHeight});
    EXPECT_FALSE(isRectEmpty(first->getRect()));
    for (auto* leg : {&first->legA(), &first->legB()}) EXPECT_FALSE(isRectEmpty(leg->list().getRect()));
}

// Three pages give rows 0 to 2. Up on row 0 stays at 0; three Downs go to 1, then 2, and the last
// one stays at 2 instead of wrapping round. The selected row and the shown page must agree.
TEST_F(SpreadEditorTest, ArrowKeysStopAtTheEnds) {
    DlgSetArbitrage dlg(nullptr);
    auto& list = dlg.pageList();
    list.onKeyboard(WndMsg::KeyDown, VK_UP, nullptr);
    EXPECT_EQ(dlg.currentPageIndex(), 0);
    list.onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
    EXPECT_EQ(dlg.currentPageIndex(), 1);
    list.onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
    list.onKeyboard(WndMsg::KeyDown, VK_DOWN, nullptr);
    EXPECT_EQ(dlg.currentPageIndex(), 2);
    EXPECT_EQ(list.getSelectedRow(), 2);
}

TEST_F(SpreadEditorTest, TicksToggleAndStayOnTheirContractsWhileScrolling) {
    DlgSubArbitrageInterBase::DlgLegInfo leg(L"第一腿 A");
    leg.setVariety(variety(L"rb"));
    // Ticked out of order on purpose, so that the sorted result below cannot come from the order
    // of the clicks.
    tick(leg, {"rb2507", "rb2505", "rb2506"});
    tick(leg, {"rb2506"});  // the second tick removes the mark
    EXPECT_THAT(marked(leg), ElementsAre("rb2505", "rb2507"));  // code-text order
    leg.setRect(RECT{0, 0, 300, 120});
    leg.list().scrollToEnd();
    // Compares by contract key, not by row number: a mark stored per row or per visible line would
    // turn up on the wrong contract after the scroll.
    for (int32_t row = 0; row < leg.list().getRowCount(); ++row) {
        const std::string code = text(leg.list().rowKey(row));
        EXPECT_EQ(leg.list().isChecked(row), code == "rb2505" || code == "rb2507") << code;
    }
}

TEST_F(SpreadEditorTest, AVarietyChangeClearsTheMarksAndAnUnofferedHedgeFallsBack) {
    DlgSubArbitrageInterBase::DlgLegInfo leg(L"第一腿 A");
    leg.setVariety(variety(L"IF"));
    tick(leg, {"IF2505"});
    // The row number is not the hedge code: row 1 yields '3' and row 2 yields '2'. The fallback
    // after the change to rb is '1'.
    leg.hedgeCombo().selectRow(2);  // 套利, offered on CFFEX only
    ASSERT_EQ(leg.hedgeType(), '2');
    // Setting the variety again must not count as a change, or a repeated notice would wipe the
    // user's ticks.
    leg.setVariety(variety(L"IF"));  // the same variety: nothing changes
    EXPECT_EQ(leg.marked().size(), 1u);
    leg.setVariety(variety(L"rb"));
    EXPECT_TRUE(leg.marked().empty());
    EXPECT_EQ(leg.hedgeType(), '1');

    leg.hedgeCombo().selectRow(1);  // 保值 is offered everywhere and stays
    leg.setVariety(variety(L"m"));
    EXPECT_EQ(leg.hedgeType(), '3');
}

TEST_F(SpreadEditorTest, ARefreshedListDropsOnlyTheContractsThatLeft) {
    DlgSubArbitrageInterBase::DlgLegInfo leg(L"第一腿 A");
    leg.setVariety(variety(L"rb"));
    // Both contracts exist in the fixture's catalogue. The one installed next lacks rb2699, so its
    // mark has to go while that of rb2505 survives.
    tick(leg, {"rb2505", "rb2699"});
    vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());  // without rb2698, rb2699
    // The new catalogue reaches the list through this message, sent by hand here. The variety must
    // still be set after it, although the catalogue it came from was replaced.
    leg.list().onUserWndMsg(kMsgRecount, nullptr);
    EXPECT_THAT(marked(leg), ElementsAre("rb2505"));
    EXPECT_NE(leg.list().variety(), nullptr);
    // Puts the shared catalogue back, since later tests tick rb2698 again.
    vxtest::installTradeCatalogue(vxtest::CatalogueEnv::codes());
}

// ---------------------------------------------------------------------------
// 国内跨期

class IntertemporalTest : public PageFixture<DlgSubArbitrageIntertemporal, 0> {
protected:
    void SetUp() override {
        // The base comes first because the page used on the next line is set up there. One combo
        // serves both legs on this page.
        PageFixture::SetUp();
        pickVariety(page->varietyCombo(), L"rb");
    }
};

// Two ticks in each leg give 2 x 2 = 4 pairs. The two that pair a contract with itself drop out,
// leaving both directions of one pair. They are listed in code order, not tick order, and the
// names use the contract's own name, so rb2698 appears as 2611. Two spreads cause a single post.
TEST_F(IntertemporalTest, BuildsEveryOrderedPairOfDifferentContracts) {
    tick(page->legA(), {"rb2698", "rb2505"});
    tick(page->legB(), {"rb2505", "rb2698"});
    std::vector<std::string> boxes;
    ASSERT_TRUE(ok(*page, boxes));
    EXPECT_TRUE(boxes.empty());
    EXPECT_THAT(listed(*list), ElementsAre("螺纹钢2505-螺纹钢2611", "螺纹钢2611-螺纹钢2505"));
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 1u);

    struct Expect {
        const wchar_t* name;
        const char* a;
        double step;  // leg A's
    };
    // The two directions differ in their price step: 1 with rb2505 as leg A, 2 with rb2698. The
    // expiry is the same for both, as it does not depend on the order of the legs.
    for (const Expect& e : {Expect{L"螺纹钢2505-螺纹钢2611", "rb2505", 1}, Expect{L"螺纹钢2611-螺纹钢2505", "rb2698", 2}}) {
        const auto arb = spread(e.name);
        ASSERT_NE(arb, nullptr) << to_utf8String(e.name);
        EXPECT_EQ(arb->getFormulaText(), L"A-B");
        EXPECT_EQ(arb->getLegCount(), 2u);
        EXPECT_EQ(text(arb->getLegKey(0)), e.a);
        EXPECT_EQ(arb->getLegScale(0), 1u);
        EXPECT_EQ(arb->getLegScale(1), 1u);
        // In A-B the added leg A has direction '0' and the subtracted leg B '1'.
        EXPECT_EQ(arb->getLegDirType(0), '0');
        EXPECT_EQ(arb->getLegDirType(1), '1');
        EXPECT_EQ(arb->priceTick, e.step);
        EXPECT_EQ(arb->expireDate, 20250515);  // the earlier leg's
        EXPECT_FALSE(arb->isDeleted());
    }
}

TEST_F(IntertemporalTest, TakenNamesAreNumberedAndSameContractPairsAreSkipped) {
    // The taken names belong to spreads with other legs, so the clash is by name alone. The plain
    // name and (1) are in use, which makes (2) the first free one. The rb2505 with rb2505 pair
    // neither gets a spread nor uses up a number.
    registerSpread(L"螺纹钢2505-螺纹钢2506", "rb2505", "rb2507");
    registerSpread(L"螺纹钢2505-螺纹钢2506(1)", "rb2505", "rb2508");
    tick(page->legA(), {"rb2505"});
    tick(page->legB(), {"rb2505", "rb2506"});
    std::vector<std::string> boxes;
    ASSERT_TRUE(ok(*page, boxes));
    EXPECT_THAT(listed(*list), ElementsAre("螺纹钢2505-螺纹钢2506(2)"));
}

// With no pair left there is nothing to add, yet the confirm still succeeds. No post goes out,
// because the list did not change.
TEST_F(IntertemporalTest, OnlySameContractPairsCloseWithoutAddingOrPosting) {
    tick(page->legA(), {"rb2505"});
    tick(page->legB(), {"rb2505"});
    std::vector<std::string> boxes;
    EXPECT_TRUE(ok(*page, boxes));
    EXPECT_TRUE(listed(*list).empty());
    EXPECT_TRUE(spreadNames().empty());
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 0u);
}

TEST_F(IntertemporalTest, ADeletedTargetListRefusesAndRegistersNothing) {
    tick(page->legA(), {"rb2505"});
    tick(page->legB(), {"rb2506"});
    // The list has to be checked before a spread is registered. Checked afterwards, the refusal
    // would leave spreads in the catalogue that belong to no list.
    list->setDeleted(true);  // deleted in the block editor while the dialog is open
    std::vector<std::string> boxes;
    EXPECT_FALSE(ok(*page, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|没有找到板块信息"));
    EXPECT_TRUE(spreadNames().empty());
}

TEST_F(IntertemporalTest, WithoutATargetListTheSpreadsStayInTheCatalogue) {
    // No target list at all is allowed, unlike a deleted one: the spread is registered, and no
    // list change is posted.
    dlg->setTargetList(nullptr);
    tick(page->legA(), {"rb2505"});
    tick(page->legB(), {"rb2506"});
    std::vector<std::string> boxes;
    EXPECT_TRUE(ok(*page, boxes));
    EXPECT_THAT(spreadNames(), ElementsAre("螺纹钢2505-螺纹钢2506"));
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 0u);
}

// ---------------------------------------------------------------------------
// 国内跨品种

class IntercommodityTest : public PageFixture<DlgSubArbitrageIntercommodity, 1> {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // This page has a variety combo for each leg, so both are chosen before a test ticks
        // contracts.
        pickVariety(page->varietyComboA(), L"rb");
        pickVariety(page->varietyComboB(), L"hc");
    }
};

TEST_F(IntercommodityTest, RefusalsInTheirOrderAddNothing) {
    struct Case {
        std::vector<const char*> a, b;
        std::wstring formula;
        const wchar_t* volumeA;
        std::string box;  // a prefix of the one box
    };
    // Each row breaks one rule, except the second, which breaks two to fix their order: the
    // missing contract is reported before the empty formula. A-E names a leg that does not exist
    // and A-B-C one that is not filled. The volume 99999999999 exceeds 32 bits and must be
    // refused, not wrapped to some valid number.
    const Case cases[] = {
        {{}, {"hc2505"}, L"A-B", L"1", "错误提示|请选择第一腿合约"},
        {{"rb2505"}, {}, L"", L"1", "错误提示|请选择第二腿合约"},  // before the empty formula
        {{"rb2505"}, {"hc2505"}, L"", L"1", "错误提示|公式不能为空"},
        {{"rb2505"}, {"hc2505"}, L"A-", L"1", "错误提示|套利公式不合法！"},
        {{"rb2505"}, {"hc2505"}, L"A-E", L"1", "错误提示|套利公式不合法！"},
        {{"rb2505"}, {"hc2505"}, L"A-B-C", L"1", "错误提示|套利公式不合法！"},
        {{"rb2505"}, {"hc2505"}, std::wstring(10000, L'A'), L"1", "错误提示|套利公式不合法！"},
        {{"rb2505"}, {"hc2505"}, L"A-B", L"0", "错误提示|第一腿 A 下单手数无效"},
        {{"rb2505"}, {"hc2505"}, L"A-B", L"-3", "错误提示|第一腿 A 下单手数无效"},
        {{"rb2505"}, {"hc2505"}, L"A-B", L"99999999999", "错误提示|第一腿 A 下单手数无效"},
    };
    for (const Case& c : cases) {
        // Clearing to null first is needed: setting the same variety again changes nothing, so
        // ticks from the previous case would stay and the next tick would remove them.
        page->legA().setVariety(nullptr);
        page->legB().setVariety(nullptr);
        page->legA().setVariety(variety(L"rb"));
        page->legB().setVariety(variety(L"hc"));
        for (const char* a : c.a) tick(page->legA(), {a});
        for (const char* b : c.b) tick(page->legB(), {b});
        page->formulaEdit().setText(c.formula);
        page->volumeA().edit().setText(c.volumeA);
        std::vector<std::string> boxes;
        EXPECT_FALSE(ok(*page, boxes)) << c.box;
        ASSERT_EQ(boxes.size(), 1u) << c.box;
        // rfind with position 0 matches at the start only, so this is a prefix test and the box
        // may carry more text after it.
        EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
    }
    // Checked once after the loop: a spread added by any of the refused cases would still be here.
    EXPECT_TRUE(spreadNames().empty());
    EXPECT_TRUE(listed(*list).empty());
}

TEST_F(IntercommodityTest, ASlashMeansAHundredthWithTwoDecimals) {
    struct Case {
        const wchar_t* formula;
        double step;
        uint8_t decimals;
    };
    for (const Case& c : {Case{L"A/B", 0.01, 2}, Case{L"2*A-B", 1, 0}}) {
        page->legA().setVariety(nullptr);
        page->legB().setVariety(nullptr);
        page->legA().setVariety(variety(L"rb"));
        page->legB().setVariety(variety(L"hc"));
        tick(page->legA(), {"rb2505"});
        tick(page->legB(), {"hc2506"});
        page->formulaEdit().setText(c.formula);
        page->volumeA().edit().setText(L"2");
        std::vector<std::string> boxes;
        // The Yes is the scripted answer for a question box, so a warning about the formula does
        // not stop the case.
        ASSERT_TRUE(ok(*page, boxes, {DlgResult::Yes})) << to_utf8String(c.formula);
        const auto arb = spread(L"螺纹钢2505-热轧卷板2506");
        ASSERT_NE(arb, nullptr);
        EXPECT_EQ(arb->getFormulaText(), c.formula);
        // The scale comes from the volume text, not from the formula: A/B holds no factor 2 and
        // still gives 2.
        EXPECT_EQ(arb->getLegScale(0), 2u);
        EXPECT_NEAR(arb->priceTick, c.step, 1e-12);
        EXPECT_EQ(arb->priceDecimals, c.decimals);
        // Frees the name for the next case. Otherwise its spread would be numbered (1), and the
        // lookup by plain name would find the old one.
        CodeInfos::getInstance().delArbCodes({arb->getCodeKey()});
    }
}

TEST_F(IntercommodityTest, RefusingTheWarningAddsNothing) {
    tick(page->legA(), {"rb2505"});
    tick(page->legB(), {"hc2505"});
    page->formulaEdit().setText(L"A+B");  // no selling leg: a warning
    std::vector<std::string> boxes;
    EXPECT_FALSE(ok(*page, boxes, {DlgResult::No3}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("是否继续添加"), std::string::npos) << boxes[0];
    EXPECT_TRUE(spreadNames().empty());
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 0u);

    // The refusal left the page as it was: the same ticks and formula now go through with Yes.
    EXPECT_TRUE(ok(*page, boxes, {DlgResult::Yes}));
    EXPECT_THAT(listed(*list), ElementsAre("螺纹钢2505-热轧卷板2505"));
}

TEST_F(IntercommodityTest, MarketValueTextsFollowTheFirstContractAndTheVolume) {
    // Nothing is ticked in this test; the text follows the first row of the list.
    const std::string first = text(page->legA().list().rowKey(0));
    quote(first.c_str(), 1000);
    page->volumeA().edit().setText(L"3");
    // The spin notice is delivered by hand, after the edit already holds the new volume.
    page->onSpinChanged(&page->volumeA());
    // Price 1000 x 3 lots x 10 per lot gives 30000; at 1001 it is 30030.
    EXPECT_EQ(page->marketValueA(), L"(市值:30000)");
    EXPECT_EQ(page->marketValueB(), L"(市值:--)");  // hc has no quote
    // A null variety empties leg B, which then shows no text at all. The dashes are for a contract
    // without a price.
    page->onVarietyChanged(&page->varietyComboB(), nullptr);
    EXPECT_EQ(page->marketValueB(), L"");  // no contracts
    quote(first.c_str(), 1001);
    // The new price shows once the page has received this message.
    page->onUserWndMsg(kMsgQuotesUpdated, nullptr);
    EXPECT_EQ(page->marketValueA(), L"(市值:30030)");
}

}  // namespace
}  // namespace spreadtest

namespace spreadtest {
namespace {

// The buttons through the platform's input, in the dialog's own loop.
TEST_F(SpreadEditorTest, ButtonsEndTheLoopWithTwoOnlyAfterTheWorkIsDone) {
    struct Case {
        bool ok;
        bool ticked;
        int result;
        size_t spreads;
    };
    // Close with ticks adds nothing; confirm without ticks is refused with a box; confirm with
    // ticks adds one spread and ends with Yes.
    for (const Case& c : {Case{false, true, DlgResult::Dismiss, 0}, Case{true, false, DlgResult::Dismiss, 0},
                          Case{true, true, DlgResult::Yes, 1}}) {
        DlgSetArbitrage dlg(nullptr);
        auto list = makeList();
        dlg.setTargetList(list);
        auto* page = dynamic_cast<DlgSubArbitrageIntertemporal*>(dlg.page(0));
        pickVariety(page->varietyCombo(), L"rb");
        if (c.ticked) {
            tick(page->legA(), {"rb2505"});
            tick(page->legB(), {"rb2506"});
        }
        // A refused "确定" stays open: once its box was answered, the script closes it.
        vxtest::DialogDriver* seen = nullptr;
        vxtest::DialogDriver driver(*hp, dlg.wnd(),
                                    {[&] {
                                         vxtest::DialogDriver::click(*hp, dlg.wnd(),
                                                                     c.ok ? dlg.okButton() : dlg.closeButton());
                                         return true;
                                     },
                                     [&] {
                                         // Holds this step back until a box has been recorded. In
                                         // the cases without a box the clicked button ends the
                                         // loop itself, and this step never acts.
                                         if (!seen || seen->boxes.empty()) return false;
                                         dlg.wnd().closeWnd(DlgResult::Dismiss);
                                         return true;
                                     }});
        // The steps are written before the driver exists, so they reach its boxes through this
        // pointer, set before the loop starts.
        seen = &driver;
        EXPECT_EQ(dlg.run(), c.result) << c.ok << c.ticked;
        driver.stop();
        EXPECT_EQ(listed(*list).size(), c.spreads);
        if (!c.ticked) EXPECT_EQ(driver.boxes, std::vector<std::string>{"错误提示|请选择第一腿合约"});
    }
}

}  // namespace
}  // namespace spreadtest
