#pragma once
// A pushed snapshot of one instrument's best bid and ask through the quote
// service, on the simulated front's trading day.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {

inline void pushQuoteBook(const CodeKey& code, double bid, double ask) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = code;
    // The front's day, and a volume that only grows in the process: the
    // service drops a snapshot older than the one it holds.
    q->tradingDay = 20240612;
    static std::atomic<int64_t> volume{0};
    q->volume = static_cast<double>(++volume);
    q->lastPrice = bid;
    q->askBid[0].bidPrice = bid;
    q->askBid[0].askPrice = ask;
    q->askBid[0].bidVolume = isValidNumber(bid) ? 20 : 0;
    q->askBid[0].askVolume = isValidNumber(ask) ? 20 : 0;
    // Stored, then delivered, as the push decoder does.
    EXPECT_TRUE(VXQuotation::getInstance().onQuoteDataPush(q));
    VXQuotation::getInstance().onPushedQuote(q);
}

}  // namespace vxtest
