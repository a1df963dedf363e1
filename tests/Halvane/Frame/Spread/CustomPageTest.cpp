// The page "复杂套利" and the dialog "修改套利合约": the live formula check,
// the refusals of "确定" in their order, and the spread that reaches the
// catalogue and the list.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "tests/Halvane/Frame/Spread/SpreadEditorFixture.h"

namespace spreadtest {
namespace {

using ::testing::ElementsAre;

using CustomPageTest = PageFixture<DlgSubArbitrageCustom, 2>;

// The live message stays blank on a page nobody has edited, so only the confirm step reports the
// missing first leg, and it does so through a box.
TEST_F(CustomPageTest, AFreshPageAsksForTheFirstLeg) {
    EXPECT_EQ(page->messageText(), L"");
    std::vector<std::string> boxes;
    EXPECT_FALSE(ok(*page, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|第一腿合约不能为空"));
}

// Each case breaks one thing and states two results: the text of the live check, and the box shown
// on confirming. An empty live text means that only the confirm step catches the fault, as with
// duplicate legs or a bad volume.
TEST_F(CustomPageTest, RefusalsNameTheFaultyLeg) {
    struct Case {
        std::vector<const char*> legs;  // null: an empty row
        const wchar_t* formula;
        const wchar_t* volumeB;
        std::string message;  // the live check's text
        std::string box;
    };
    // Trailing empty rows are no gap, so a lone leg A passes the live check and is refused only on
    // confirming. An empty row before a filled one is a gap at once. With A and D filled, the
    // message names C, the gap next to the last filled leg, and not B.
    const Case cases[] = {
        {{"rb2505", nullptr, "hc2505"}, L"A-B", L"1", "第二腿 B 合约不能为空", "错误提示|第二腿 B 合约不能为空"},
        {{"rb2505", nullptr, nullptr, "hc2505"}, L"A-B", L"1", "第三腿 C 合约不能为空",
         "错误提示|第三腿 C 合约不能为空"},
        {{"rb2505"}, L"A", L"1", "", "错误提示|第二腿合约不能为空"},
        {{"rb2505", "rb2505"}, L"A-B", L"1", "", "错误提示|不能有重复合约 rb2505"},
        {{"rb2505", "hc2505"}, L"", L"1", "套利公式不能为空", "错误提示|套利公式不能为空"},
        {{"rb2505", "hc2505"}, L"A-B", L"0", "", "错误提示|第二腿 B 下单手数无效"},
        {{"rb2505", "hc2505"}, L"A-B", L"1234567", "", "错误提示|第二腿 B 下单手数无效"},
        {{"rb2505", "hc2505", "zz9999"}, L"A-B+C", L"1", "", "错误提示|第 3 腿合约没有找到合约信息"},
    };
    // A contract whose record left the catalogue: the key stays, the record is gone.
    CodeInfos::getInstance().getOrNewTradeCodeKey(std::string_view("zz9999"));
    // The same page serves all cases, so each pass sets every leg row and clears those the case
    // leaves out. Without that, a fourth leg from an earlier case would stay in the later ones.
    for (const Case& c : cases) {
        for (int row = 0; row < DlgSubArbitrageCustom::kLegRows; ++row)
            choose(*page, row, row < static_cast<int>(c.legs.size()) ? c.legs[static_cast<size_t>(row)] : nullptr);
        // The volume goes in before the formula because setFormula also tells the page of an edit,
        // and the live message read next then reflects the whole case.
        page->leg(1).volumeSpin().edit().setText(c.volumeB);
        setFormula(*page, c.formula);
        EXPECT_EQ(to_utf8String(page->messageText()), c.message) << c.box;
        std::vector<std::string> boxes;
        EXPECT_FALSE(ok(*page, boxes)) << c.box;
        EXPECT_THAT(boxes, ElementsAre(c.box));
    }
    // Checked once after the loop: a spread stored by any of the refused cases would still be in
    // the catalogue here.
    EXPECT_TRUE(spreadNames().empty());
}

TEST_F(CustomPageTest, InvalidFormulasAreShownWhileTyped) {
    choose(*page, 0, "rb2505");
    choose(*page, 1, "hc2505");
    // With two legs chosen, these are an operator without its right side, a letter for an unfilled
    // third leg, a letter with no chosen leg, and a text of 10000 letters that must be refused
    // like the others.
    for (const std::wstring& f : {std::wstring(L"A-"), std::wstring(L"A-B-C"), std::wstring(L"A*Q"),
                                  std::wstring(10000, L'B')}) {
        setFormula(*page, f.c_str());
        // The failure text quotes just the first 20 characters, which keeps the 10000-letter
        // formula out of the test log.
        EXPECT_FALSE(page->messageText().empty()) << to_utf8String(f.substr(0, 20));
        std::vector<std::string> boxes;
        EXPECT_FALSE(ok(*page, boxes));
        // The box must repeat the live message word for word, so the expected text is taken from
        // the page and not spelled out here.
        EXPECT_THAT(boxes, ElementsAre("错误提示|" + to_utf8String(page->messageText())));
    }
}

// A leg's direction comes from its sign in the formula and not from its row: in A-B the first leg
// is bought, and in B-A the same leg is sold.
TEST_F(CustomPageTest, DirectionsFollowTheFormula) {
    choose(*page, 0, "rb2505");
    choose(*page, 1, "hc2505");
    setFormula(*page, L"A-B");
    EXPECT_EQ(page->leg(0).directionText(), L"买");
    EXPECT_EQ(page->leg(1).directionText(), L"卖");
    setFormula(*page, L"B-A");
    EXPECT_EQ(page->leg(0).directionText(), L"卖");
    EXPECT_EQ(page->leg(1).directionText(), L"买");
}

TEST_F(CustomPageTest, AnEmptyNameIsMadeFromTheLegs) {
    // The same legs are confirmed twice with no name typed. The first pass takes the plain joined
    // name; the second finds it taken and must get the suffix (1) instead of a refusal.
    for (const char* expected : {"螺纹钢2505-热轧卷板2505-铁矿石2505", "螺纹钢2505-热轧卷板2505-铁矿石2505(1)"}) {
        choose(*page, 0, "rb2505");
        choose(*page, 1, "hc2505");
        choose(*page, 2, "i2505");
        page->leg(2).volumeSpin().edit().setText(L"3");
        setFormula(*page, L"A+B-C");
        std::vector<std::string> boxes;
        // Yes answers the first box that comes up; the recorder would give its default answer to
        // any after it.
        ASSERT_TRUE(ok(*page, boxes, {DlgResult::Yes})) << expected;
        const auto arb = spread(to_wide(expected));
        ASSERT_NE(arb, nullptr) << expected;
        EXPECT_EQ(arb->getLegCount(), 3u);
        EXPECT_EQ(arb->getLegScale(2), 3u);
        // C is subtracted in A+B-C, so its stored direction is '1', the sell side.
        EXPECT_EQ(arb->getLegDirType(2), '1');
        // steps 1, 1 and 0.5 with one decimal
        EXPECT_NEAR(arb->priceTick, 0.1, 1e-12);
        EXPECT_EQ(arb->priceDecimals, 1);
        // Counting also takes the pending messages, so the second pass again expects one and not
        // two.
        EXPECT_EQ(posted(kMsgBlockCodesChanged), 1u);
    }
    EXPECT_THAT(listed(*list), ElementsAre("螺纹钢2505-热轧卷板2505-铁矿石2505", "螺纹钢2505-热轧卷板2505-铁矿石2505(1)"));
}

TEST_F(CustomPageTest, ATakenNameIsRefusedForANewSpread) {
    // The existing spread has rb2506 as its second leg and the new one has hc2505, so the name is
    // the only thing the two share.
    registerSpread(L"价差一", "rb2505", "rb2506");
    choose(*page, 0, "rb2505");
    choose(*page, 1, "hc2505");
    setFormula(*page, L"A-B");
    page->nameEdit().setText(L"价差一");
    std::vector<std::string> boxes;
    EXPECT_FALSE(ok(*page, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|价差一 已经存在"));
}

// Legs whose records give no usable price step (0 here) leave the spread no
// grid to price on: refused with a message, nothing stored.
TEST_F(CustomPageTest, LegsWithoutAUsableStepAreRefused) {
    // The catalogue is set up once for the whole suite, so the records changed here are shared
    // with the other cases. Each record is kept with its old step to be put back at the end.
    std::vector<std::pair<std::shared_ptr<CodeInfo>, double>> saved;
    for (const auto& info : vxtest::CatalogueEnv::codes()->instruments())
        if (info->tradeCodeKey == key("rb2505") || info->tradeCodeKey == key("hc2505")) saved.emplace_back(info, info->priceTick);
    ASSERT_EQ(saved.size(), 2u);
    for (auto& [info, tick] : saved) info->priceTick = 0;
    choose(*page, 0, "rb2505");
    choose(*page, 1, "hc2505");
    setFormula(*page, L"A-B");
    std::vector<std::string> boxes;
    EXPECT_FALSE(ok(*page, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|套利合约的各腿合约没有有效的最小变动价位"));
    EXPECT_TRUE(spreadNames().empty());
    // The checks since the steps were zeroed are EXPECTs, which do not leave the function on
    // failure, so this restore is still reached.
    for (auto& [info, tick] : saved) info->priceTick = tick;
}

// Steps of 0.2 and 0.5 merge to 0.1, which is neither leg's own step: 0.5 is no multiple of 0.2,
// while both are multiples of 0.1.
TEST_F(CustomPageTest, MergedStepOfTwoDecimalLegs) {
    choose(*page, 0, "IF2505");  // 0.2
    choose(*page, 1, "i2505");   // 0.5
    setFormula(*page, L"A-B");
    page->nameEdit().setText(L"股指铁矿");
    std::vector<std::string> boxes;
    ASSERT_TRUE(ok(*page, boxes));
    const auto arb = spread(L"股指铁矿");
    ASSERT_NE(arb, nullptr);
    EXPECT_NEAR(arb->priceTick, 0.1, 1e-12);
    EXPECT_EQ(arb->priceDecimals, 1);
}

TEST_F(CustomPageTest, QuotesFollowTheLegsAndGoWithThePage) {
    choose(*page, 0, "rb2505");
    choose(*page, 1, "hc2505");
    EXPECT_EQ(page->getRegKeys().size(), 2u);
    // Only rb2505 gets a quote: 1000 times the multiplier 10 gives 10000 for one lot, while the
    // leg without a quote shows dashes.
    quote("rb2505", 1000);
    page->onUserWndMsg(kMsgQuotesUpdated, nullptr);
    EXPECT_EQ(page->leg(0).marketValueText(), L"(市值:10000)");
    EXPECT_EQ(page->leg(1).marketValueText(), L"(市值:--)");
    choose(*page, 1, nullptr);
    EXPECT_EQ(page->getRegKeys().size(), 1u);
    EXPECT_FALSE(VXQuotation::getInstance().isRegPush(key("hc2505")));
    // An ASSERT, because the last check proves something only if the key was still registered just
    // before the dialog went.
    ASSERT_TRUE(VXQuotation::getInstance().isRegPush(key("rb2505")));
    dlg.reset();  // the page goes with its dialog
    EXPECT_FALSE(VXQuotation::getInstance().isRegPush(key("rb2505")));
}

// ---------------------------------------------------------------------------
// 修改套利合约

class ModArbitrageTest : public SpreadEditorFixture {
protected:
    // Runs "确定" of the dialog with the boxes recorded.
    bool apply(DlgModArbitrage& dlg, std::vector<std::string>& boxes) {
        // The recorder has to run before apply, since its pump thread is what answers a box.
        // Stopping it joins that thread before the boxes are read, and the assignment replaces
        // whatever an earlier call left in the vector.
        BoxRecorder rec(*hp);
        const bool result = dlg.apply();
        rec.stop();
        boxes = rec.boxes();
        return result;
    }
};

TEST_F(ModArbitrageTest, FilledFromTheInstrument) {
    // The legs differ in volume and hedge type, so a field filled from the wrong leg shows up in
    // the comparison below.
    auto arb = std::make_shared<ArbCodeInfo>();
    arb->setLegInfo(0, key("rb2505"), 0, '3', 2);
    arb->setLegInfo(1, key("hc2505"), 0, '1', 1);
    arb->setLegInfo(2, key("i2505"), 0, '1', 5);
    arb->name = L"三腿";
    ArbFormulaCheck check;
    std::wstring error, warnings;
    ASSERT_TRUE(check.validate(L"A-B+C", 3, error, warnings));
    arb->setFormula(check, 3);
    CodeInfos::getInstance().addArbCodes({arb});

    DlgModArbitrage dlg(nullptr);
    dlg.fill(makeList(), arb);
    DlgSubArbitrageCustom& page = dlg.page();
    EXPECT_EQ(page.nameEdit().getText(), L"三腿");
    EXPECT_EQ(page.formulaEdit().getText(), L"A-B+C");
    struct Leg {
        const char* code;
        const wchar_t* volume;
        char hedge;
        const wchar_t* direction;
    };
    const Leg legs[] = {{"rb2505", L"2", '3', L"买"}, {"hc2505", L"1", '1', L"卖"}, {"i2505", L"5", '1', L"买"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(page.leg(i).contract()), legs[i].code);
        EXPECT_EQ(page.leg(i).volumeText(), legs[i].volume);
        EXPECT_EQ(page.leg(i).hedgeType(), legs[i].hedge);
        EXPECT_EQ(page.leg(i).directionText(), legs[i].direction);
    }
    EXPECT_FALSE(page.leg(3).filled());
    EXPECT_EQ(page.messageText(), L"");
}

TEST_F(ModArbitrageTest, KeepsItsOwnNameAndCodeButNotAnotherSpreadsName) {
    auto arb = registerSpread(L"价差一", "rb2505", "rb2506");
    registerSpread(L"价差二", "rb2505", "rb2507");
    // The code is noted before the edit, so the later lookup proves that the changed spread is
    // still filed under it.
    const CodeKey code = arb->getCodeKey();
    DlgModArbitrage dlg(nullptr);
    dlg.fill(makeList(), arb);

    dlg.page().nameEdit().setText(L"价差二");
    std::vector<std::string> boxes;
    EXPECT_FALSE(apply(dlg, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|价差二 已经存在"));

    // The spread's own name must not count as taken, although the catalogue already holds it.
    dlg.page().nameEdit().setText(L"价差一");
    setFormula(dlg.page(), L"B-A");
    ASSERT_TRUE(apply(dlg, boxes));
    EXPECT_TRUE(boxes.empty());
    const auto now = CodeInfos::getInstance().getArbCodeInfoByKey(code);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->name, L"价差一");
    EXPECT_EQ(now->getFormulaText(), L"B-A");
    EXPECT_EQ(now->getLegDirType(0), '1');
}

TEST_F(ModArbitrageTest, RefusedWhileInUseOrAfterDeletionAndNothingChanges) {
    auto arb = registerSpread(L"价差一", "rb2505", "rb2506");
    DlgModArbitrage dlg(nullptr);
    dlg.fill(makeList(), arb);
    // A valid change is pending from here on, so both refusals below come from the state of the
    // spread and not from the input.
    setFormula(dlg.page(), L"B-A");

    m_inUse->store(true);  // a position arrived while the dialog was open
    std::vector<std::string> boxes;
    EXPECT_FALSE(apply(dlg, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|该套利合约在交易中无法修改"));
    // Cleared so that the deletion is the only reason left for the second refusal.
    m_inUse->store(false);

    CodeInfos::getInstance().delArbCodes({arb->getCodeKey()});
    EXPECT_FALSE(apply(dlg, boxes));
    EXPECT_THAT(boxes, ElementsAre("错误提示|套利合约已经删除"));
    // The test's own pointer keeps the deleted spread readable, which shows that neither attempt
    // wrote the new formula into it.
    EXPECT_EQ(arb->getFormulaText(), L"A-B");
    EXPECT_TRUE(spreadNames().empty());
}

}  // namespace
}  // namespace spreadtest
