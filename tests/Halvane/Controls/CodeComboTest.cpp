// The code combo over the shared list of about 20,000 instruments, headless:
// ranked search and its refinement in place, the row texts, browsing by
// variety and series, the combination refusal and the emptied edit. Two
// instruments are added to the list so that a refinement and a fresh search
// of the same text order their rows differently.

#include <string>
#include <vector>

#include "Halvane/Controls/ComboCodeView.h"
#include "Include/VXFunctions.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

struct CodeOwner : ComboCodeView_INotify {
    void onCodeChanged(VXUIBase*, const CodeKey* key) override {
        const TradeCodeKey* tk = key->asTradeCodeKey();
        changes.push_back(tk ? std::string(tk->text()) : std::string());
    }
    std::vector<std::string> changes;
};

std::string comboCodeText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

class CodeComboTest : public vxtest::UIFixture {
protected:
    static void SetUpTestSuite() {
        // hb2505 (of a product the front does not list, so its name is the
        // instrument's own) is named "热板25", whose initials RB25 equal the
        // text RB25 (rank 3) but only start RB (rank 7); xrb25 holds RB
        // further in its code (rank 9).
        // zq…: a code and a name beyond their fields, which the front's
        // record holds cut (80 and 20 bytes).
        vxtest::CatalogueEnv::setUp({{"hb2505", "SHFE", "hb", L"热板25", '1', "20250515"},
                                     {"xrb25", "SHFE", "rb", L"线", '1', "20250515"},
                                     {"zq" + std::string(98, '7'), "SHFE", "zq", std::wstring(15, L'长'), '1',
                                      "20250515"}});
    }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }

    CodeComboTest() : wnd(L"code", 0u, &root) {
        hp->setMonitors({{{0, 0, 1600, 1200}, {0, 0, 1600, 1160}, 96, true}});
        wnd.show(nullptr, {100, 100, 600, 500}, 0);
        root.setRect({0, 0, 500, 400});
        hp->dispatchPending();
    }
    void TearDown() override {
        for (VXUIBase* view : placed) delete view;
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    template <class C>
    C* place() {
        auto* combo = root.addNewChild<C>(&root, &owner);
        placed.push_back(combo);
        combo->setRect({20, 20, 220, 46});
        hp->dispatchPending();
        return combo;
    }
    template <class C>
    void type(C* combo, const std::wstring& text) {
        combo->edit().setText(text);
        combo->onEditChanged(&combo->edit());
    }
    template <class L>
    static std::vector<std::string> firstCodes(L& list, size_t n) {
        std::vector<std::string> out;
        for (size_t i = 0; i < n && i < list.filterResult().size(); ++i)
            out.push_back(comboCodeText(list.filterResult()[i].info->tradeCodeKey));
        return out;
    }

    CodeOwner owner;
    std::vector<VXUIBase*> placed;
    VXUIBase root;
    VXWnd wnd;
};

// The exact code in lower case is the best match; a plain future shows its
// name in brackets, an option only its code.
TEST_F(CodeComboTest, TypedCodeRanksFirstAndRowsShowTheirKind) {
    auto* combo = place<ComboCode>();
    type(combo, L"rb2505");
    ComboCodeList& list = combo->dropList();
    EXPECT_TRUE(combo->isDropped());
    EXPECT_EQ(list.filterText(), L"RB2505");
    ASSERT_GT(list.getRowCount(), 1);
    EXPECT_EQ(list.filterResult()[0].rank, 1);
    EXPECT_EQ(list.getRowText(0), L"rb2505(螺纹钢2505)");
    uint8_t mark = 9;
    list.getRowText(0, &mark);
    EXPECT_EQ(mark, 0);

    type(combo, L"rb2509");
    list.getRowText(0, &mark);
    EXPECT_EQ(mark, 1) << "2509 is the main contract";

    type(combo, L"m2505-C-3000");
    ASSERT_GE(list.getRowCount(), 1);
    EXPECT_EQ(list.getRowText(0), L"m2505-C-3000");

    // Taking the row completes the choice and tells the owner once.
    EXPECT_TRUE(combo->setCurSel(0));
    EXPECT_EQ(owner.changes, std::vector<std::string>{"m2505-C-3000"});
    EXPECT_EQ(combo->edit().getText(), L"m2505-C-3000");
    EXPECT_TRUE(combo->setCurSel(0));
    EXPECT_EQ(owner.changes.size(), 1u) << "the same instrument again";
}

// RB then RB25 narrows the RB result in its own order; deleting back to RB
// searches afresh, and RB25 typed afresh orders by its own ranks.
TEST_F(CodeComboTest, LongerTextRefinesInPlaceOtherTextSearchesAfresh) {
    auto* combo = place<ComboCode>();
    ComboCodeList& list = combo->dropList();
    type(combo, L"RB");
    const std::vector<TradeCodeMatch> rb = list.filterResult();
    ASSERT_FALSE(rb.empty());

    type(combo, L"RB25");
    std::vector<std::string> kept;
    for (const TradeCodeMatch& m : rb)
        if (m.info->matchSearchText(L"RB25") != 0) kept.push_back(comboCodeText(m.info->tradeCodeKey));
    std::vector<std::string> refined;
    for (const TradeCodeMatch& m : list.filterResult()) refined.push_back(comboCodeText(m.info->tradeCodeKey));
    EXPECT_EQ(refined, kept);
    EXPECT_EQ(firstCodes(list, 1), std::vector<std::string>{"rb2505"});

    type(combo, L"RB");
    EXPECT_EQ(list.filterResult().size(), rb.size());

    type(combo, L"");
    EXPECT_FALSE(list.isFiltering());
    type(combo, L"RB25");
    EXPECT_EQ(firstCodes(list, 2), (std::vector<std::string>{"hb2505", "rb2505"}));
}

// Typed text beyond 80 characters is cut; a text nothing holds lists nothing.
TEST_F(CodeComboTest, TypedTextIsCutAtEightyCharacters) {
    auto* combo = place<ComboCode>();
    type(combo, std::wstring(80, L'Q'));
    EXPECT_EQ(combo->dropList().filterText().size(), 80u);
    type(combo, std::wstring(81, L'Q'));
    EXPECT_EQ(combo->dropList().filterText().size(), 80u);
    EXPECT_EQ(combo->dropList().getRowCount(), 0);
}

// A code and a name cut at their field limits: the cut code typed whole (80
// characters, the most the edit keeps) is an exact match, and the row shows
// both texts as held, whole.
TEST_F(CodeComboTest, CodesAndNamesCutAtTheirFieldsAreFoundAndShownWhole) {
    auto* combo = place<ComboCode>();
    const std::string held = "zq" + std::string(78, '7');
    type(combo, std::wstring(held.begin(), held.end()) + L"777");
    ComboCodeList& list = combo->dropList();
    ASSERT_EQ(list.getRowCount(), 1);
    EXPECT_EQ(list.filterResult()[0].rank, 1);
    EXPECT_EQ(list.getRowText(0), std::wstring(held.begin(), held.end()) + L"(" + std::wstring(10, L'长') + L")");
    EXPECT_TRUE(combo->setCurSel(0));
    EXPECT_EQ(owner.changes, std::vector<std::string>{held});
}

// Browsing: an option variety opens its series, a series its options, and
// only an option completes the choice and closes the drop-down.
TEST_F(CodeComboTest, BrowseOptionVarietyThenSeriesThenOption) {
    auto* combo = place<ComboCode>();
    combo->dropDown();
    ComboCodeList& list = combo->dropList();
    ASSERT_TRUE(combo->isDropped());
    EXPECT_EQ(list.getRowCount(), static_cast<int32_t>(TradeCodeInfos::Varietys::getVarietyCount()));
    int32_t soy = -1;
    for (int32_t row = 0; row < list.getRowCount(); ++row) {
        const auto v = TradeCodeInfos::Varietys::getVariety(static_cast<size_t>(row));
        if (v && v->isOption() && v->getProductNameW() == L"豆粕") soy = row;
    }
    ASSERT_GE(soy, 0);

    EXPECT_FALSE(combo->setCurSel(soy));
    EXPECT_EQ(list.level(), 1);
    EXPECT_EQ(list.getRowText(0), L"m2505-C");
    hp->dispatchPending();
    EXPECT_TRUE(combo->isDropped());

    EXPECT_FALSE(combo->setCurSel(0));
    EXPECT_EQ(list.level(), 2);
    EXPECT_EQ(list.getRowCount(), 52);
    EXPECT_EQ(list.getRowText(1), L"m2505-C-2550");
    EXPECT_TRUE(owner.changes.empty());

    combo->dropList().setHover(1);
    combo->commitSelection();
    hp->dispatchPending();
    EXPECT_FALSE(combo->isDropped());
    EXPECT_EQ(owner.changes, std::vector<std::string>{"m2505-C-2550"});
}

// A future browsed by its variety completes at the contract.
TEST_F(CodeComboTest, BrowseFuturesVarietyCompletesAtTheContract) {
    auto* combo = place<ComboCode>();
    combo->dropDown();
    ComboCodeList& list = combo->dropList();
    int32_t rebar = -1;
    for (int32_t row = 0; row < list.getRowCount(); ++row) {
        std::wstring code;
        TradeCodeInfos::Varietys::getVarietyCode(static_cast<size_t>(row), code);
        if (code == L"rb") rebar = row;
    }
    ASSERT_GE(rebar, 0);
    EXPECT_FALSE(combo->setCurSel(rebar));
    EXPECT_EQ(list.getRowText(0), L"螺纹钢2505(rb2505)");
    EXPECT_TRUE(combo->setCurSel(0));
    EXPECT_EQ(comboCodeText(combo->getCodeKey()), "rb2505");
}

// The no-combination combo keeps its choice when a code with "&" is taken.
TEST_F(CodeComboTest, NoArbKeepsTheChoiceForACombinationCode) {
    auto* combo = place<ComboCodeNoArb>();
    type(combo, L"m2505");
    ASSERT_TRUE(combo->setCurSel(0));
    ASSERT_EQ(comboCodeText(combo->getCodeKey()), "m2505");
    type(combo, L"SP M2505&M2506");
    ASSERT_GE(combo->dropList().getRowCount(), 1);
    combo->setCurSel(0);
    EXPECT_EQ(comboCodeText(combo->getCodeKey()), "m2505");
    EXPECT_EQ(owner.changes, std::vector<std::string>{"m2505"});

    // The plain combo takes it.
    auto* plain = place<ComboCode>();
    type(plain, L"SP M2505&M2506");
    EXPECT_TRUE(plain->setCurSel(0));
    EXPECT_EQ(comboCodeText(plain->getCodeKey()), "SP m2505&m2506");
}

// Leaving an emptied edit clears the choice and tells the owner once.
TEST_F(CodeComboTest, LeavingAnEmptiedEditClearsTheChoiceOnce) {
    auto* combo = place<ComboCode>();
    type(combo, L"cu2505");
    ASSERT_TRUE(combo->setCurSel(0));
    combo->edit().setText(L"");
    combo->onEditKillFocus(&combo->edit());
    combo->onEditKillFocus(&combo->edit());
    EXPECT_FALSE(combo->getCodeKey());
    EXPECT_EQ(owner.changes, (std::vector<std::string>{"cu2505", ""}));

    // A text left in the edit is replaced by the chosen code again.
    type(combo, L"cu2506");
    ASSERT_TRUE(combo->setCurSel(0));
    combo->edit().setText(L"cu");
    combo->onEditKillFocus(&combo->edit());
    EXPECT_EQ(combo->edit().getText(), L"cu2506");
}

// Without a trade-code list every level is empty; a refinement records that
// there is nothing to refine.
TEST_F(CodeComboTest, NoTradeCodeListListsNothing) {
    auto* combo = place<ComboCode>();
    vxtest::installTradeCatalogue(nullptr);
    combo->dropDown();
    EXPECT_EQ(combo->dropList().getRowCount(), 0);
    type(combo, L"RB");
    EXPECT_EQ(combo->dropList().getRowCount(), 0);
    vxtest::AssertCounter asserts;
    type(combo, L"RB2");
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(combo->dropList().getRowCount(), 0);
    vxtest::installTradeCatalogue(vxtest::CatalogueEnv::codes());
}

}  // namespace
