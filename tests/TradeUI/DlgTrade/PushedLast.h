#pragma once
// A last price of an instrument through the quote service, as the quote
// server's push brings it: kept for look-ups, then handed to the triggers and
// the watchers. The volume grows with every call: the service keeps the
// snapshots of earlier tests of the process and drops one that does not move
// on from them.

#include <memory>

#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {

inline void pushLastPrice(const CodeKey& code, double last) {
    static double volume = 1e6;  // the test's thread only
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = code;
    q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
    volume += 1;
    q->volume = volume;
    q->lastPrice = last;
    VXQuotation::getInstance().onQuoteDataReply(q);
    VXQuotation::getInstance().onPushedQuote(q);
}

}  // namespace vxtest
