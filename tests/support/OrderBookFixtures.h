#pragma once
// Quote snapshots of the order panels' tests over the shared catalogue: a
// book of up to five levels with the limits and the latest price, published
// to the quotation facade as a push would be. Snapshots cannot be taken back
// within a process, so each case uses an instrument of its own.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "Include/VXBase.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace ordertest {

// One level; a side left at its default is absent.
struct Level {
    double bid = INVALID_VALUE;
    int32_t bidVolume = 0;
    double ask = INVALID_VALUE;
    int32_t askVolume = 0;
};

struct Book {
    double last = INVALID_VALUE;
    double upper = INVALID_VALUE;
    double lower = INVALID_VALUE;
    std::initializer_list<Level> levels = {};
    double open = INVALID_VALUE;
    double preSettlement = INVALID_VALUE;
    double preClose = INVALID_VALUE;
};

inline CodeKey tradeKey(const char* code) { return CodeInfos::getInstance().getTradeCodeKey(std::string_view(code)); }

// The window group's item naming an instrument.
inline SelItemKey codeItem(const char* code) {
    SelItemKey k;
    k.kind = SelItemKey::KindCode;
    k.code = tradeKey(code);
    return k;
}

inline std::shared_ptr<QuoteData> makeQuote(const char* code, const Book& b) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = tradeKey(code);
    q->tradingDay = 0;  // no day: the trading-day step of the road stays out
    q->updateTime = 100000;
    q->lastPrice = b.last;
    q->upperLimitPrice = b.upper;
    q->lowerLimitPrice = b.lower;
    q->openPrice = b.open;
    q->preSettlementPrice = b.preSettlement;
    q->preClosePrice = b.preClose;
    int i = 0;
    for (const Level& l : b.levels) {
        if (i >= QuoteData::kLevels) break;
        q->askBid[i++] = AskBidLevel{l.bidVolume, l.askVolume, l.bid, l.ask};
    }
    return q;
}

// Stores the snapshot as the instrument's current quote; false when the facade refused it.
inline bool publish(const char* code, const Book& b) {
    return VXQuotation::getInstance().onQuoteDataPush(makeQuote(code, b));
}

}  // namespace ordertest
