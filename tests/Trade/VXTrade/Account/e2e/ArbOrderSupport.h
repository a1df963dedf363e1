#pragma once
// Spread orders as the quote thread and the spread panel drive them: a leg
// snapshot pushed through the quote service and a spread order started
// through order entry.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {

// A leg snapshot through the quote service, as the quote thread delivers it:
// the spread's quote follows and fires its triggers.
inline void pushLegQuote(const char* code, double bid, double ask, double lowerLimit = 2700) {
    // No trading day: the quote's day guard has nothing to weigh.
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = CodeInfos::getInstance().getOrNewTradeCodeKey(code);
    q->lastPrice = (bid + ask) / 2;
    q->upperLimitPrice = 3300;
    q->lowerLimitPrice = lowerLimit;
    q->getAskBid(0) = {1, 1, bid, ask};
    VXQuotation::getInstance().onQuoteDataPush(q);
    CodeInfos::getInstance().onQuoteDataUpdated(true, q);
}

// A spread order as the spread panel starts it, every leg speculation in the
// spread's own account; priority leg 1 to 4, 0 none.
inline std::shared_ptr<ArbSmartOrder> startSpreadOrder(const ArbCodeInfo& arb, char direction, int volume,
                                                       double price, uint32_t priorityLeg = 0,
                                                       const RulePackage& rules = {}) {
    ArbInsertOrderInfoEx request;
    request.rules = rules;
    request.code = arb.getCodeKey();
    request.direction = direction;
    request.offsetFlag = '0';
    request.volume = volume;
    request.price = price;
    request.priceType = PriceType::Limit;
    request.priorityLeg = priorityLeg;
    for (uint32_t i = 0; i < arb.getLegCount(); ++i) request.legs.push_back({AccKey(arb.getLegAccountId(i)), '1'});
    return TradeOrders::startOrder(request);
}

}  // namespace vxtest
