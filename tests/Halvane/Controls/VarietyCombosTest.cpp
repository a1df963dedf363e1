// The variety, option-variety and option-month combos over the shared list:
// typing a code or a Chinese name fragment, the days left of a month, no
// notice for the variety already chosen, and empty lists without a trade-code
// list.

#include <string>
#include <vector>

#include "Halvane/Controls/ComboVariety.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

struct VarietyOwner : ComboVarietyView::INotify, OptionVarietyView::INotify, OptionMonthView::INotify {
    void onVarietyChanged(ComboVarietyView*, const VarietyPtr& v) override { names.push_back(v->getProductNameW()); }
    void onOptionVarietyChanged(OptionVarietyView*, const VarietyPtr& v) override {
        names.push_back(v->getProductNameW());
    }
    void onOptionMonthChanged(OptionMonthView*, const OptionGroupByUnderlyingPtr& s) override {
        names.push_back(s ? OptionMonthList::seriesText(*s) : std::wstring());
    }
    std::vector<std::wstring> names;
};

template <class L>
std::vector<std::wstring> varietyCodes(L& list) {
    std::vector<std::wstring> out;
    for (int32_t r = 0; r < list.getRowCount(); ++r) out.push_back(list.getRowVariety(r)->getVarietyCode());
    return out;
}

class VarietyCombosTest : public vxtest::UIFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }

    VarietyCombosTest() : wnd(L"variety", 0u, &root) {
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

    VarietyOwner owner;
    std::vector<VXUIBase*> placed;
    VXUIBase root;
    VXWnd wnd;
};

// A code fragment matches codes and initials in catalogue order; a Chinese
// fragment matches names; option varieties are searched apart.
TEST_F(VarietyCombosTest, TypingMatchesCodesInitialsAndNames) {
    auto* futures = place<ComboVarietyView>();
    type(futures, L"cu");
    // cu, and 20号胶 (nr) whose initials... none: only codes and initials holding CU.
    EXPECT_EQ(varietyCodes(futures->dropList()), std::vector<std::wstring>{L"cu"});
    type(futures, L"铜");
    EXPECT_EQ(varietyCodes(futures->dropList()), (std::vector<std::wstring>{L"bc", L"cu"}));
    type(futures, L"YM");  // 玉米 and 玉米淀粉 by their initials
    EXPECT_EQ(varietyCodes(futures->dropList()), (std::vector<std::wstring>{L"c", L"cs"}));
    type(futures, L"");
    EXPECT_FALSE(futures->dropList().isFiltering());

    auto* options = place<OptionVarietyView>();
    type(options, L"铜");
    ASSERT_EQ(options->dropList().getRowCount(), 1);
    EXPECT_TRUE(options->dropList().getRowVariety(0)->isOption());
}

// The variety already chosen tells nobody; another one is told once.
TEST_F(VarietyCombosTest, OnlyAChangedVarietyIsReported) {
    auto* futures = place<ComboVarietyView>();
    const VarietyPtr first = futures->getVariety();
    ASSERT_TRUE(first);
    EXPECT_EQ(futures->edit().getText(), first->getProductNameW());
    futures->selectRow(0);
    EXPECT_TRUE(owner.names.empty());
    futures->selectRow(1);
    futures->selectRow(1);
    ASSERT_EQ(owner.names.size(), 1u);
    EXPECT_EQ(futures->edit().getText(), owner.names[0]);
}

// The months of an option variety show their days left; the nearest first.
TEST_F(VarietyCombosTest, MonthsShowTheirDaysLeft) {
    auto* options = place<OptionVarietyView>();
    type(options, L"豆粕");
    ASSERT_EQ(options->dropList().getRowCount(), 1);
    auto* months = place<OptionMonthView>();
    months->setVariety(options->dropList().getRowVariety(0));
    OptionMonthList& list = months->dropList();
    ASSERT_EQ(list.getRowCount(), 12);
    EXPECT_EQ(list.getRowText(0), L"2505(剩12天)");
    ASSERT_TRUE(months->getSeries());
    EXPECT_EQ(OptionMonthList::seriesText(*months->getSeries()), L"2505(剩12天)");
    months->selectRow(0);
    EXPECT_TRUE(owner.names.empty());
    months->selectRow(1);
    EXPECT_EQ(owner.names, std::vector<std::wstring>{L"2506(剩42天)"});
}

// Without a trade-code list the lists are empty and the month face shows nothing.
TEST_F(VarietyCombosTest, NoTradeCodeListGivesEmptyLists) {
    vxtest::installTradeCatalogue(nullptr);
    auto* futures = place<ComboVarietyView>();
    auto* options = place<OptionVarietyView>();
    auto* months = place<OptionMonthView>();
    EXPECT_EQ(futures->dropList().getRowCount(), 0);
    EXPECT_EQ(options->dropList().getRowCount(), 0);
    EXPECT_EQ(futures->edit().getText(), L"");
    months->setVariety(nullptr);
    EXPECT_EQ(months->dropList().getRowCount(), 0);
    EXPECT_FALSE(months->getSeries());
    type(futures, L"CU");
    EXPECT_EQ(futures->dropList().getRowCount(), 0);
    vxtest::installTradeCatalogue(vxtest::CatalogueEnv::codes());
}

}  // namespace
