// The order form's price combo over the catalogue and quote fixtures: the
// market-price rule by exchange and class, the steps that turn a
// market-following type into a typed price, the fallback of an empty side,
// typing over a type's name, and the five relays to the owner.

#include <cmath>
#include <string>
#include <vector>

#include "Halvane/Controls/CmbPriceBaseT.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using ordertest::Book;
using ordertest::Level;

class RecOwner : public CmbPriceBase::INotify {
public:
    void onCmbPriceEditText(VXUIBase*) override { calls.push_back("text"); }
    void onCmbPriceEditSetFocus(VXUIBase*) override { calls.push_back("setfocus"); }
    void onCmbPriceEditKillFocus(VXUIBase*) override { calls.push_back("killfocus"); }
    void onCmbPriceValueChanged(CmbPriceBase* c) override {
        calls.push_back("value");
        combos.push_back(c);
    }
    void onCmbPriceTypeChanged(CmbPriceBase* c, uint8_t type) override {
        calls.push_back("type" + std::to_string(type));
        combos.push_back(c);
    }
    std::vector<std::string> calls;
    std::vector<CmbPriceBase*> combos;
};

class CmbPriceTest : public vxtest::UIFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
    static CodeKey key(const char* code) { return ordertest::tradeKey(code); }
    static void plus(CmbPriceFuture& c) { c.spin().onButtonClicked(&c.spin().plusButton()); }
    static void minus(CmbPriceFuture& c) { c.spin().onButtonClicked(&c.spin().minusButton()); }
};

TEST_F(CmbPriceTest, MarketPriceRefusedWhereTheExchangeOrClassRefusesIt) {
    struct Case {
        const char* code;
        bool refused;
    } cases[] = {
        {"rb2505", true},           // SHFE
        {"sc2505", true},           // INE
        {"m2505", false},           // DCE future
        {"m2505-C-2500", true},     // DCE option
        {"SR505C5000", false},      // CZCE option
        {"SP m2505&m2506", true},   // combination
        {"IF2505", false},          // CFFEX future
        {"zz9999", false},          // no record
    };
    CmbPriceFuture combo(nullptr, nullptr);
    const int32_t marketRow = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        combo.setCode(key("m2506"));  // allowed: 市价 can be the current type
        combo.selectRow(marketRow);
        ASSERT_EQ(combo.getPriceType(), 1);
        combo.setCode(key(c.code));
        EXPECT_EQ(combo.isMarketOff(), c.refused);
        EXPECT_EQ(combo.list().isRowDisabled(marketRow), c.refused);
        EXPECT_EQ(combo.getPriceType(), 2) << "a new instrument starts at 对手价";
        EXPECT_EQ(combo.edit().getText(), L"对手价");
        combo.selectRow(marketRow);
        EXPECT_EQ(combo.getPriceType(), c.refused ? 2 : 1);
    }
}

// A step first turns the type into the typed price of the step's side, then
// moves it by one tick: + is the buy side, - the sell side.
TEST_F(CmbPriceTest, StepsTurnTheTypeIntoATypedPrice) {
    ASSERT_TRUE(ordertest::publish("m2507", {3501, 3800, 3200, {{3500, 5, 3502, 7}}}));
    struct Case {
        int32_t row;  // the type chosen first
        bool up;
        double shown;
    } cases[] = {
        {0, true, 3503},   // 对手价: ask + 1
        {0, false, 3499},  // 对手价: bid - 1
        {1, true, 3502},   // 最新价 + 1
        {2, true, 3501},   // 挂单价 queues on its own side: bid + 1
        {2, false, 3501},  // and ask - 1
        {4, false, 3799},  // 涨停价 - 1
        {5, true, 3201},   // 跌停价 + 1
    };
    RecOwner owner;
    CmbPriceFuture combo(nullptr, &owner);
    combo.setCode(key("m2507"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        combo.selectRow(c.row);
        ASSERT_NE(combo.getPriceType(), 3);
        owner.calls.clear();
        c.up ? plus(combo) : minus(combo);
        EXPECT_EQ(combo.getPriceType(), 3);
        EXPECT_DOUBLE_EQ(combo.getTypedPrice(), c.shown);
        ASSERT_FALSE(owner.calls.empty());
        EXPECT_EQ(owner.calls.front(), "type3");
    }
    // Typed already: a step only moves the number.
    const double before = combo.getTypedPrice();
    plus(combo);
    EXPECT_DOUBLE_EQ(combo.getTypedPrice(), before + 1);
}

// An empty ask (0 with no volume) falls back to the first usable of latest,
// open, pre-settlement and pre-close.
TEST_F(CmbPriceTest, EmptySideFallsBackToTheLatestUsablePrice) {
    struct Case {
        const char* code;
        Book book;
        double price;
    } cases[] = {
        {"m2508", {3510, 3800, 3200, {{3500, 1, 0, 0}}, 3505, 3490, 3480}, 3510},
        {"m2509", {INVALID_VALUE, 3800, 3200, {{3500, 1, 0, 0}}, 3505, 3490, 3480}, 3505},
        {"m2510", {INVALID_VALUE, 3800, 3200, {{3500, 1, 0, 0}}, INVALID_VALUE, 3490, 3480}, 3490},
        {"m2511", {INVALID_VALUE, 3800, 3200, {{3500, 1}}, INVALID_VALUE, INVALID_VALUE, 3480}, 3480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(ordertest::publish(c.code, c.book));
        CmbPriceFuture combo(nullptr, nullptr);
        combo.setCode(key(c.code));
        combo.updatePrice(true);
        EXPECT_EQ(combo.getPriceType(), 3);
        EXPECT_DOUBLE_EQ(combo.getTypedPrice(), c.price);
    }
}

// Without a quote a market-following type has no number: a step changes
// nothing rather than show a number under another type's name.
TEST_F(CmbPriceTest, NoQuoteNoStep) {
    CmbPriceFuture combo(nullptr, nullptr);
    combo.setCode(key("m2604"));
    plus(combo);
    EXPECT_EQ(combo.getPriceType(), 2);
    EXPECT_EQ(combo.edit().getText(), L"对手价");
}

TEST_F(CmbPriceTest, TypedNumberSurvivesFocusLossAndAListChoiceShowsItsName) {
    RecOwner owner;
    CmbPriceFuture combo(nullptr, &owner);
    combo.setCode(key("m2505"));
    for (wchar_t ch : std::wstring(L"3521")) combo.edit().onChar(ch);
    EXPECT_EQ(combo.getPriceType(), 3);
    combo.edit().onKillFocus();
    EXPECT_EQ(combo.getPriceType(), 3);
    EXPECT_EQ(combo.edit().getText(), L"3521");
    EXPECT_DOUBLE_EQ(combo.getTypedPrice(), 3521);
    combo.selectRow(1);
    EXPECT_EQ(combo.getPriceType(), 5);
    EXPECT_EQ(combo.edit().getText(), L"最新价");
    // The owner heard: the typing made it a typed price once, each character
    // a value, the focus loss, the list choice.
    ASSERT_GE(owner.calls.size(), 3u);
    EXPECT_EQ(owner.calls[0], "text");
    EXPECT_EQ(owner.calls[1], "type3");
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "type3"), 1);
    EXPECT_EQ(owner.calls.back(), "type5");
    EXPECT_NE(std::find(owner.calls.begin(), owner.calls.end(), "killfocus"), owner.calls.end());
    for (CmbPriceBase* c : owner.combos) EXPECT_EQ(c, &combo) << "the combo in place of the edit";
}

TEST_F(CmbPriceTest, ImpossibleInputsRecordAndFallBack) {
    CmbPriceFuture combo(nullptr, nullptr);
    combo.setCode(key("m2505"));
    combo.selectRow(1);
    vxtest::AssertCounter asserts;
    combo.selectRow(6);  // past the six rows
    EXPECT_EQ(combo.getPriceType(), 2);
    EXPECT_EQ(asserts.delta(), 1u);
    const auto quote = ordertest::makeQuote("m2505", {3500});
    EXPECT_EQ(CmbPriceBase::priceOfType(true, 10, *quote), 0);
    EXPECT_EQ(asserts.delta(), 2u);
    // 停板价 is the limit on the order's own side.
    quote->upperLimitPrice = 3800;
    quote->lowerLimitPrice = 3200;
    EXPECT_EQ(CmbPriceBase::priceOfType(true, 9, *quote), 3800);
    EXPECT_EQ(CmbPriceBase::priceOfType(false, 9, *quote), 3200);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(CmbPriceBase::priceOfType(true, 3, *quote), 0) << "a typed price is the edit's";
}

}  // namespace
