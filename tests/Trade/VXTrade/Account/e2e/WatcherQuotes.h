#pragma once
// What the stop watchers' tests against the simulated broker share: a pushed
// rb2410 snapshot with a book a tick either side of the last price inside the
// limits 3200 and 3800, made the trade side's latest quote too (closes are
// priced and prices tested from it), and the closing orders the broker
// booked.

#include <memory>
#include <mutex>
#include <vector>

#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "tools/sim/ctp_trader/SimBroker.h"

namespace vxtest {

class WatcherQuotes {
public:
    // The trade side reads the snapshot pushed last.
    WatcherQuotes() {
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_lock);
            return m_latest;
        });
    }
    ~WatcherQuotes() { TradeQuotes::setLookup(nullptr); }
    WatcherQuotes(const WatcherQuotes&) = delete;
    WatcherQuotes& operator=(const WatcherQuotes&) = delete;

    // `bidSide` false: nobody bids (the price sits on the lower limit);
    // `askSide` false: nobody offers (it sits on the upper).
    static QuoteDataPtr snapshot(double last, double volume, bool bidSide = true, bool askSide = true) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
        q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
        q->volume = volume;
        q->lastPrice = last;
        q->upperLimitPrice = 3800;
        q->lowerLimitPrice = 3200;
        q->askBid[0] = {bidSide ? 4 : 0, askSide ? 4 : 0, bidSide ? last - 1 : INVALID_VALUE,
                        askSide ? last + 1 : INVALID_VALUE};
        return q;
    }
    // The snapshot becomes the latest, then reaches the quote service.
    void push(double last, double volume, bool bidSide = true) {
        QuoteDataPtr q = snapshot(last, volume, bidSide);
        {
            std::lock_guard lock(m_lock);
            m_latest = q;
        }
        VXQuotation::getInstance().onPushedQuote(q);
    }

    static std::vector<CTP_677::CThostFtdcOrderField> closes(const simctp::SimBroker& broker) {
        std::vector<CTP_677::CThostFtdcOrderField> out;
        for (const auto& o : broker.orders())
            if (o.CombOffsetFlag[0] != '0') out.push_back(o);
        return out;
    }

private:
    std::mutex m_lock;
    QuoteDataPtr m_latest;
};

}  // namespace vxtest
