// The hedge and order-condition lists over instruments of every exchange, the
// price tick of an instrument, the price-type list and the price spin.

#include <string>
#include <vector>

#include "Halvane/Controls/PriceControls.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "support/SavedCatalogueServices.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

class TradeChoicesTest : public vxtest::UIFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }

    static CodeKey key(const char* code) { return CodeInfos::getInstance().getTradeCodeKey(std::string_view(code)); }
    template <class L>
    static std::vector<std::wstring> rows(L& list) {
        std::vector<std::wstring> out;
        for (int32_t r = 0; r < list.getRowCount(); ++r) out.push_back(list.getRowText(r));
        return out;
    }
};

using Texts = std::vector<std::wstring>;

// Hedge rows by exchange: 套利 only on CFFEX; a flag no longer offered falls
// back to 投机, and a row past the end clears the flag (changed once).
TEST_F(TradeChoicesTest, HedgeRowsFollowTheExchange) {
    ComboHedgeTypes combo(nullptr);
    ListHedgeTypes& list = combo.dropList();
    EXPECT_EQ(rows(list), (Texts{L"投机", L"保值", L"套利"})) << "built before any instrument";
    EXPECT_EQ(list.hedgeType(), '1');

    struct Case {
        const char* step;
        const char* code;  // null: the row below instead
        int32_t row;
        bool changed;
        char flag;
        size_t rows;
    } cases[] = {
        {"套利 on CFFEX", nullptr, 2, true, '2', 3},
        {"SHFE drops 套利", "rb2505", 0, true, '1', 2},
        {"保值 on SHFE", nullptr, 1, true, '3', 2},
        {"the same exchange", "cu2505", 0, false, '3', 2},
        {"CFFEX keeps 保值", "IF2505", 0, false, '3', 3},
        {"a row past the end", nullptr, 3, true, 0, 3},
        {"and again", nullptr, 3, false, 0, 3},
        {"no instrument: 0 is not offered", "", 0, true, '1', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const bool changed = c.code ? list.setCode(c.code[0] ? key(c.code) : CodeKey()) : list.selectIndex(c.row);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(list.hedgeType(), c.flag);
        EXPECT_EQ(static_cast<size_t>(list.getRowCount()), c.rows);
    }
    // Set by the owner: a flag not offered becomes none.
    combo.setHedgeType('2');
    EXPECT_EQ(combo.getHedgeType(), 0) << "not offered without CFFEX";
    combo.setHedgeType('3');
    EXPECT_EQ(combo.getHedgeType(), '3');
}

// Conditions by exchange, class and price type, and what stays current.
TEST_F(TradeChoicesTest, ConditionRowsFollowExchangeClassAndPriceType) {
    ComboOrderConditionTypes combo(nullptr);
    ListOrderConditionTypes& list = combo.dropList();
    const Texts gfdFokFak{L"GFD", L"FOK", L"FAK"};
    const Texts best{L"优一档即成剩撤", L"优一档剩转限价", L"优五档即成剩撤", L"优五档剩转限价"};
    struct Case {
        const char* step;
        const char* code;
        uint8_t priceType;
        bool changed;
        uint8_t condition;
        Texts rows;
    } cases[] = {
        {"CFFEX at market: best prices", "IF2505", 1, true, 5, best},
        {"CFFEX limit: GFD again", "IF2505", 3, true, 1, gfdFokFak},
        {"DCE limit: with GIS", "m2505", 3, false, 1, {L"GFD", L"FOK", L"FAK", L"GIS"}},
        {"DCE combination", "SP m2505&m2506", 3, false, 1, gfdFokFak},
        {"DCE at market", "m2505", 1, false, 1, gfdFokFak},
        {"CZCE future", "SR505", 3, false, 1, {L"GFD", L"FAK"}},
        {"CZCE option", "SR505C5000", 3, false, 1, gfdFokFak},
        {"SHFE", "rb2505", 3, false, 1, gfdFokFak},
        {"no instrument", "", 3, false, 1, gfdFokFak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(list.setCode(c.code[0] ? key(c.code) : CodeKey(), c.priceType), c.changed);
        EXPECT_EQ(list.condition(), c.condition);
        EXPECT_EQ(rows(list), c.rows);
    }
    // FAK stays when the list still offers it; GIS does not survive a CZCE future.
    EXPECT_TRUE(combo.selectIndex(2));
    EXPECT_FALSE(list.setCode(key("SR505"), 3));
    EXPECT_EQ(list.condition(), 3);
    EXPECT_FALSE(list.setCode(key("m2505"), 3));  // another mode that offers FAK too
    EXPECT_EQ(list.condition(), 3);
    EXPECT_TRUE(combo.selectIndex(3));
    EXPECT_EQ(list.condition(), 4);
    EXPECT_TRUE(list.setCode(key("SR505"), 3));
    EXPECT_EQ(list.condition(), 1);
    // Past the last row: cleared, changed once.
    EXPECT_TRUE(combo.selectIndex(2));
    EXPECT_EQ(list.condition(), 0);
    EXPECT_FALSE(combo.selectIndex(2));
}

TEST_F(TradeChoicesTest, PriceTickOfAnInstrument) {
    struct Case {
        const char* code;
        bool valid;
        double tick;
    } cases[] = {{"rb2505", true, 1}, {"IF2505", true, 0.2}, {"au2505", true, 0.02}, {"", false, 0}, {"zz9999", false, 0}};
    for (const Case& c : cases) {
        double tick = -1;
        EXPECT_EQ(getCodePriceTick(c.code[0] ? key(c.code) : CodeKey(), tick), c.valid) << c.code;
        EXPECT_DOUBLE_EQ(tick, c.tick) << c.code;
    }
}

// The rows in the given order with their texts; the market row refused while
// market price is not allowed.
TEST_F(TradeChoicesTest, PriceTypeListRows) {
    ListPriceTypesT<2, 5, 4, 9> list(nullptr, nullptr);
    EXPECT_EQ(rows(list), (Texts{L"对手价", L"最新价", L"挂单价", L"停板价"}));
    EXPECT_EQ(list.getPriceType(), 2);
    EXPECT_TRUE(list.setCurRow(3));
    EXPECT_EQ(list.getPriceType(), 9);
    EXPECT_FALSE(list.setCurRow(4));

    ListPriceTypesT<1, 2> market(nullptr, nullptr);
    EXPECT_EQ(market.getPriceType(), 1);
    EXPECT_TRUE(market.setCurRow(1));
    market.setMarketDisabled(true);
    EXPECT_FALSE(market.setCurRow(0));
    EXPECT_EQ(market.getPriceType(), 2);
}

// Stepping an empty price edit starts from the latest price, or from 0
// without a quote; the step is the instrument's tick.
TEST_F(TradeChoicesTest, PriceSpinStepsAnEmptyEditFromTheLatestPrice) {
    const vxtest::SavedCatalogueServices services(&CatalogueServices::newPrice);
    CatalogueServices::update([](CatalogueServices& s) {
        s.newPrice = [](const CodeKey& k, double& price) {
            const TradeCodeKey* tk = k.asTradeCodeKey();
            if (!tk || tk->text() != "IF2505") return false;
            price = 3850.4;
            return true;
        };
    });
    struct Case {
        const char* code;
        int32_t steps;
        std::wstring text;
    } cases[] = {{"IF2505", 1, L"3850.6"}, {"IF2505", -1, L"3850.2"}, {"rb2505", 1, L"1"}, {"rb2505", -1, L"0"}};
    for (const Case& c : cases) {
        SpinPrice spin(nullptr, nullptr);
        spin.edit().setRange(0, 1e9);
        spin.setCode(key(c.code));
        spin.edit().inc(c.steps);
        EXPECT_EQ(spin.edit().getText(), c.text) << c.code << " " << c.steps;
    }
    // A text in the edit is stepped as it is.
    SpinPrice spin(nullptr, nullptr);
    spin.setCode(key("IF2505"));
    spin.edit().setText(L"3000.0");
    spin.edit().inc(1);
    EXPECT_EQ(spin.edit().getText(), L"3000.2");
}

}  // namespace
