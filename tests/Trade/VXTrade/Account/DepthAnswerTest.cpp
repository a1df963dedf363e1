// The trader front's depth answer takes the one road of a new snapshot: a
// reply the store takes reaches the consumers after it (the trend step stands
// for them here), one it refuses as stale (a lower volume of the same day)
// reaches none.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Position/BooksFixture.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"

namespace books {
namespace {

using DepthAnswerTest = BooksTest;

CTP_677::CThostFtdcDepthMarketDataField depth(const char* code, int volume) {
    CTP_677::CThostFtdcDepthMarketDataField rec{};
    std::strncpy(rec.InstrumentID, code, sizeof rec.InstrumentID - 1);
    std::strncpy(rec.ExchangeID, "SHFE", sizeof rec.ExchangeID - 1);
    std::memcpy(rec.TradingDay, "20240612", 9);
    std::memcpy(rec.ActionDay, "20240612", 9);
    std::memcpy(rec.UpdateTime, "10:00:00", 9);
    rec.LastPrice = 3500;
    rec.Volume = volume;
    return rec;
}

TEST_F(DepthAnswerTest, AStoredAnswerReachesTheConsumersAndAStaleOneNone) {
    VXQuotation::getInstance().clearSnapshots();
    std::vector<double> stepped;  // the answers come on this thread
    CodeInfos::getInstance().setTrendStep([&](const QuoteDataPtr& q) { stepped.push_back(q->volume); });
    for (int volume : {500, 400, 600}) {
        CTP_677::CThostFtdcDepthMarketDataField rec = depth("rb2410", volume);
        account->OnRspQryDepthMarketData(&rec, nullptr, 0, true);
    }
    CodeInfos::getInstance().setTrendStep(nullptr);
    EXPECT_EQ(stepped, (std::vector<double>{500, 600}));
    const QuoteDataPtr stored = VXQuotation::getInstance().findQuoteData(rb);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->volume, 600);
    VXQuotation::getInstance().clearSnapshots();
}

}  // namespace
}  // namespace books
