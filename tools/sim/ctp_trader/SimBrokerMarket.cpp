// The broker as the demo's exchange: a shared clock gives its trading day,
// the time of its reports and the trading phase of every product; its own
// market model (the quote feeds' seed and instruments) gives the prices and
// the outside book that orders meet.

#include <cstdlib>
#include <set>

#include <fmt/format.h>

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

void SimBroker::useClock(const vxsim::SimClock& clock, uint64_t seed) {
    const auto now = std::chrono::system_clock::now();
    std::lock_guard lock(m_mutex);
    m_simClock = clock;
    // The clock's day stands for the accounts' day: a statement confirmed on
    // that day stays confirmed.
    const std::string day = std::to_string(clock.tradingDay(now));
    for (auto& [k, a] : m_accounts)
        if (a.confirmedDay == m_tradingDay) a.confirmedDay = day;
    m_tradingDay = day;
    // The list's months follow the clock's day.
    listInstrumentsUnsafe();
    m_market = std::make_unique<vxsim::SimMarket>(seed, clock.tradingDay(now));
    m_clockPhase = 0;
}

void SimBroker::addMarketInstrument(int32_t marketId, const std::string& instrument, double basePrice,
                                    double priceTick) {
    std::lock_guard lock(m_mutex);
    if (!m_market) return;
    m_market->addInstrument(marketId, instrument, basePrice, priceTick);
    if (auto q = m_market->quote(marketId, instrument)) m_prices[instrument] = {q->last, q->preSettlement};
}

void SimBroker::datesToClockUnsafe() {
    if (!m_simClock) return;
    const int day = std::atoi(m_tradingDay.c_str());
    // The fixed contracts (the accounts' positions, the spread's legs, the
    // options to exercise) expire half a year on at least: a chooser of
    // option series, which opens on the nearest expiry, opens on one of the
    // day's own months, with its full quoted ladder, not on a fixed option's
    // single strike.
    std::set<std::string> fixed;
    for (const vxsim::DemoContract& c : (m_demoList ? *m_demoList : vxsim::DemoList::builtIn()).contracts(day))
        if (c.expireDate <= 0) fixed.insert(c.code);
    const int halfYearOn = day / 100 % 100 > 6 ? day + 10000 - 600 : day + 600;
    auto listing = std::make_shared<SimListing>(*m_listing);
    for (CThostFtdcInstrumentField& i : listing->instruments) {
        const int from = fixed.contains(textOf(i.InstrumentID)) ? halfYearOn : day;
        int years = 0;
        for (int expiry = std::atoi(i.ExpireDate); expiry > 0 && expiry + years * 10000 < from;) ++years;
        if (years == 0) continue;
        for (auto* date : {&i.CreateDate, &i.OpenDate, &i.ExpireDate, &i.StartDelivDate, &i.EndDelivDate})
            if (const int d = std::atoi(*date); d > 0) setText(*date, std::to_string(d + years * 10000));
        i.DeliveryYear += years;
    }
    m_listing = std::move(listing);
}

std::vector<std::pair<std::string, std::string>> SimBroker::productsUnsafe() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> seen;
    for (const CThostFtdcInstrumentField& i : m_listing->instruments)
        if (seen.insert(textOf(i.ExchangeID) + '.' + textOf(i.ProductID)).second)
            out.emplace_back(textOf(i.ExchangeID), textOf(i.ProductID));
    return out;
}

void SimBroker::loginStatusesUnsafe(int requestId, std::vector<Reply>& out) const {
    if (!m_simClock) return;
    const char phase = m_simClock->phase(std::chrono::system_clock::now());
    for (const auto& [exchange, product] : productsUnsafe()) {
        Reply r = instrumentStatus(exchange, product, phase);
        r.requestId = requestId;
        out.push_back(std::move(r));
    }
}

std::vector<Reply> SimBroker::beat(std::chrono::system_clock::time_point now) {
    std::vector<Reply> out;
    std::vector<std::pair<std::string, std::string>> products;
    char phase = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_simClock) return out;
        phase = m_simClock->phase(now);
        if (phase != m_clockPhase) products = productsUnsafe();
        m_clockPhase = phase;
    }
    // The exchange announces the new phase of every product; resting orders
    // that may now trade take what crosses them.
    for (const auto& [exchange, product] : products) {
        out.push_back(instrumentStatus(exchange, product, phase));
        std::vector<Reply> fills = setPhase(product, phase);
        out.insert(out.end(), fills.begin(), fills.end());
    }
    std::lock_guard lock(m_mutex);
    m_market->stepTo(m_simClock->steps(now), m_simClock->msOfDay(now));
    std::set<std::string> moved;
    for (const vxsim::MarketQuote& q : m_market->all()) {
        m_prices[q.code] = {q.last, q.preSettlement};
        if (m_pinnedBooks.contains(q.code)) continue;
        std::vector<SimLevel> bids, asks;
        for (const vxsim::BookLevel& level : q.book) {
            if (level.bidVolume > 0) bids.push_back({level.bidPrice, level.bidVolume});
            if (level.askVolume > 0) asks.push_back({level.askPrice, level.askVolume});
        }
        m_books[q.code] = Book{std::move(bids), std::move(asks), q.upperLimit, q.lowerLimit};
        moved.insert(q.code);
    }
    // Resting orders the new book crosses trade, oldest first.
    for (int seq : m_live.oldestFirst()) {
        if (!m_live.contains(seq)) continue;
        SimOrder& o = m_orders.at(seq);
        const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(o.rec.InstrumentID));
        if (!inst || !moved.contains(textOf(inst->InstrumentID)) || o.rec.OrderStatus == THOST_FTDC_OST_Unknown ||
            !continuousUnsafe(*inst))
            continue;
        matchUnsafe(o, out);
    }
    return out;
}

}  // namespace simctp
