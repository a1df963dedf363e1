// A final order's record of trades by trade id: whether every traded lot of an
// ended order has arrived, for a plain instrument and for a combination whose
// two legs are reported as separate trades.

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/TradeIDVolRecorder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

namespace orders {
namespace {

using RecorderTest = OrderTest;

TEST_F(RecorderTest, AnEndedOrderIsFullOnlyWhenItsTradesSumToItsTradedVolume) {
    struct Case {
        const char* code;
        int traded;
        std::vector<uint32_t> trades;  // in arrival order
        size_t fullAfter;              // how many trades make it full
    };
    // A combination's traded lots arrive once per leg: twice the volume.
    const Case cases[] = {
        {"rb2410", 5, {2, 3}, 2},
        {"SP m2409&m2501", 3, {3, 3}, 2},
        {"SP m2409&m2501", 3, {1, 2, 1, 2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        books::Order o;
        o.seq = 12;
        o.code = c.code;
        o.volume = c.traded;
        o.traded = c.traded;
        o.status = '0';
        const OrderInfo record(books::orderReport(o));
        TradeIDVolRecorder recorder;
        // A trade of the earlier exchange order this final order replaced does not count.
        recorder.addTraded("  900", 11, static_cast<uint32_t>(c.traded));
        for (size_t i = 0; i < c.trades.size(); ++i) {
            EXPECT_FALSE(recorder.hasFullTradedInfo(record)) << i;
            EXPECT_TRUE(recorder.addTraded("  " + std::to_string(i + 1), 12, c.trades[i]));
        }
        EXPECT_EQ(recorder.hasFullTradedInfo(record), c.fullAfter == c.trades.size());
        // The same trade id again changes nothing.
        EXPECT_FALSE(recorder.addTraded("  1", 12, 100));
        EXPECT_EQ(recorder.hasFullTradedInfo(record), c.fullAfter == c.trades.size());
    }
}

}  // namespace
}  // namespace orders
