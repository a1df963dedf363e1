// The road of a stored snapshot: spreads follow their legs on pushes and
// replies, but only a push evaluates the instrument's own triggers or moves
// the trading day.

#include <gtest/gtest.h>

#include <memory>

#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/VXQuotation/SpreadFixture.h"

namespace {

// Fires when the last price reaches a level.
class LastAtLeast : public QuoteTriggerFun {
public:
    LastAtLeast(const CodeKey& key, double level, int& fired)
        : QuoteTriggerFun(key, [&fired](int32_t, const QuoteDataPtr&) { ++fired; }), m_level(level) {}
    bool isNewData(const QuoteDataPtr& quote) override { return quote->lastPrice >= m_level; }

private:
    double m_level;
};

class Road : public SpreadTest {
protected:
    void SetUp() override {
        SpreadTest::SetUp();
        // The real quote service instead of the fixture's recorders.
        VXQuotation& facade = VXQuotation::getInstance();
        CatalogueServices::update([&facade](CatalogueServices& s) {
            s.quoteData = [&facade](const CodeKey& key) { return facade.getQuoteData(key); };
            s.spreadQuoteTriggers = [](const QuoteDataPtr& q) { QuoteTriggers::getInstance().onQuote(q); };
        });
    }
    static std::shared_ptr<QuoteData> leg(const char* code, int32_t source, double last, double volume,
                                          int32_t day = 20250602) {
        auto q = std::make_shared<QuoteData>(source);
        q->codeKey = infos().getTradeCodeKey(code);
        q->tradingDay = day;
        q->actionDay = day;
        q->updateTime = 100000;
        q->volume = volume;
        q->lastPrice = last;
        return q;
    }
    static void deliver(const std::shared_ptr<QuoteData>& q) {
        const bool pushed = q->quoteSource == QS_VEXO_PUSH;
        VXQuotation& facade = VXQuotation::getInstance();
        if (pushed ? facade.onQuoteDataPush(q) : facade.onQuoteDataReply(q)) infos().onQuoteDataUpdated(pushed, q);
    }
};

}  // namespace

TEST_F(Road, ASpreadFollowsItsLegsAndRunsItsTriggers) {
    auto spread = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}});
    infos().addArbCodes({spread});
    const CodeKey spreadKey = spread->getCodeKey();
    int spreadFired = 0, legFired = 0;
    auto spreadTrigger = std::make_shared<LastAtLeast>(spreadKey, 60, spreadFired);
    auto legTrigger =
        QuoteTriggerFactory::createTrigger(infos().getTradeCodeKey("rb2410"), '0', 5, 1, 1, 0, [&] { ++legFired; });
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(spreadTrigger).first, 0);
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(legTrigger).first, 0);

    // A reply recomputes the spread but fires no trigger of its instrument.
    deliver(leg("rb2501", QS_VEXO_REPLY, 50, 1));
    deliver(leg("rb2410", QS_VEXO_REPLY, 100, 1));
    QuoteDataPtr spreadQuote = VXQuotation::getInstance().getQuoteData(spreadKey);
    ASSERT_TRUE(spreadQuote);
    EXPECT_DOUBLE_EQ(spreadQuote->lastPrice, 50);
    EXPECT_EQ(legFired, 0);
    EXPECT_EQ(spreadFired, 0);

    // A push of a leg: a new spread quote, whose trigger fires.
    deliver(leg("rb2410", QS_VEXO_PUSH, 115, 2));
    EXPECT_EQ(legFired, 1);
    EXPECT_EQ(spreadFired, 1);
    EXPECT_DOUBLE_EQ(VXQuotation::getInstance().getQuoteData(spreadKey)->lastPrice, 65);
}

// One pushed quote with a day far from the local trading day must not switch
// the day (every account would roll over).
TEST_F(Road, ABogusTradingDayOfAPushDoesNotSwitchTheDay) {
    const uint32_t before = TradeDates::getInstance().getCurTradingDay();
    deliver(leg("hc2410", QS_VEXO_PUSH, 10, 1, 20991231));
    EXPECT_EQ(TradeDates::getInstance().getCurTradingDay(), before);
}
