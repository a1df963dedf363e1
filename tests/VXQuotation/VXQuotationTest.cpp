// The quotation facade's two snapshot maps: pushed and replied snapshots are
// kept apart, a lookup prefers the pushed one, and a stale snapshot is refused.

#include <gtest/gtest.h>

#include <memory>

#include "VXQuotation/VXQuotation.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

class Facade : public CatalogTest {
protected:
    static std::shared_ptr<QuoteData> quote(int32_t source, const char* code, int32_t day, double volume,
                                            double last) {
        auto q = std::make_shared<QuoteData>(source);
        q->codeKey = infos().getTradeCodeKey(code);
        q->tradingDay = day;
        q->actionDay = day;
        q->updateTime = 100000;
        q->volume = volume;
        q->lastPrice = last;
        return q;
    }
    static VXQuotation& facade() { return VXQuotation::getInstance(); }
};

}  // namespace

TEST_F(Facade, StaleSnapshotsAreRefusedInBothMaps) {
    using Store = bool (VXQuotation::*)(const std::shared_ptr<QuoteData>&);
    struct Case {
        const char* code;
        Store store;
        int32_t source;
    } cases[] = {{"rb2505", &VXQuotation::onQuoteDataPush, QS_VEXO_PUSH},
                 {"hc2505", &VXQuotation::onQuoteDataReply, QS_VEXO_REPLY}};
    for (const Case& c : cases) {
        ASSERT_TRUE((facade().*c.store)(quote(c.source, c.code, 20250103, 100, 1)));
        // An earlier trading day, and a smaller volume of the same day, are stale.
        EXPECT_FALSE((facade().*c.store)(quote(c.source, c.code, 20250102, 500, 2))) << c.code;
        EXPECT_FALSE((facade().*c.store)(quote(c.source, c.code, 20250103, 99, 3))) << c.code;
        EXPECT_DOUBLE_EQ(facade().findQuoteData(infos().getTradeCodeKey(c.code))->lastPrice, 1) << c.code;
        EXPECT_TRUE((facade().*c.store)(quote(c.source, c.code, 20250103, 100, 4))) << c.code;
        EXPECT_DOUBLE_EQ(facade().getQuoteData(infos().getTradeCodeKey(c.code))->lastPrice, 4) << c.code;
        EXPECT_FALSE((facade().*c.store)(nullptr));
    }
}

// A reply is stored beside a pushed snapshot, but lookups keep the pushed one.
TEST_F(Facade, APushedSnapshotWinsOverAReply) {
    ASSERT_TRUE(facade().onQuoteDataPush(quote(QS_VEXO_PUSH, "rb2505", 20250103, 100, 1)));
    ASSERT_TRUE(facade().onQuoteDataReply(quote(QS_VEXO_REPLY, "rb2505", 20250103, 200, 2)));
    EXPECT_EQ(facade().findQuoteData(infos().getTradeCodeKey("rb2505"))->quoteSource, QS_VEXO_PUSH);
    // A reply checked against the pushed snapshot: an older one is refused.
    EXPECT_FALSE(facade().onQuoteDataReply(quote(QS_VEXO_REPLY, "rb2505", 20250102, 300, 3)));
    EXPECT_FALSE(facade().findQuoteData(infos().getTradeCodeKey("zz0000")));
    EXPECT_FALSE(facade().getQuoteData(CodeKey()));
}
