#include "tools/sim/market/SimMarket.h"

#include <algorithm>
#include <cmath>

namespace vxsim {

namespace {
double roundToTick(double price, double tick) { return std::round(price / tick) * tick; }
}  // namespace

SimMarket::SimMarket(uint64_t seed, int32_t tradingDay) : m_rng(seed), m_tradingDay(tradingDay) {}

void SimMarket::addInstrument(int32_t marketId, const std::string& code, double basePrice, double priceTick) {
    std::lock_guard<std::mutex> lk(m_mutex);
    MarketQuote q;
    q.marketId = marketId;
    q.code = code;
    q.priceTick = priceTick > 0 ? priceTick : 1;
    const double base = roundToTick(basePrice, q.priceTick);
    q.preClose = q.preSettlement = q.open = q.high = q.low = q.last = base;
    q.upperLimit = roundToTick(base * 1.1, q.priceTick);
    q.lowerLimit = roundToTick(base * 0.9, q.priceTick);
    q.openInterest = 100000;
    q.tradingDay = m_tradingDay;
    q.updateTime = 90000000;
    rebuildBook(q);
    m_quotes[{marketId, code}] = q;
}

void SimMarket::rebuildBook(MarketQuote& q) {
    std::uniform_int_distribution<int32_t> volume(1, 500);
    for (int i = 0; i < kLevels; ++i) {
        BookLevel& l = q.book[i];
        l.bidPrice = std::max(q.lowerLimit, q.last - (i + 1) * q.priceTick);
        l.askPrice = std::min(q.upperLimit, q.last + (i + 1) * q.priceTick);
        l.bidVolume = volume(m_rng);
        l.askVolume = volume(m_rng);
    }
}

void SimMarket::step() {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::uniform_int_distribution<int> move(-2, 2);
    std::uniform_int_distribution<int32_t> traded(1, 50);
    // A clock of the day: a demo that runs past midnight starts the day again.
    m_clockMs = (m_clockMs + 500) % (24 * 3600 * 1000);
    const int32_t s = m_clockMs / 1000;
    const int32_t hhmmss = (s / 3600) * 10000 + (s / 60 % 60) * 100 + s % 60;
    for (auto& [key, q] : m_quotes) {
        q.last = std::clamp(roundToTick(q.last + move(m_rng) * q.priceTick, q.priceTick), q.lowerLimit, q.upperLimit);
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
        q.curVolume = traded(m_rng);
        q.volume += q.curVolume;
        q.turnover += q.curVolume * q.last;
        q.openInterest += move(m_rng);
        q.updateTime = hhmmss * 1000 + m_clockMs % 1000;
        rebuildBook(q);
    }
}

std::optional<MarketQuote> SimMarket::quote(int32_t marketId, const std::string& code) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_quotes.find({marketId, code});
    if (it == m_quotes.end()) return std::nullopt;
    return it->second;
}

std::vector<MarketQuote> SimMarket::all() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<MarketQuote> out;
    out.reserve(m_quotes.size());
    for (const auto& [key, q] : m_quotes) out.push_back(q);
    return out;
}

}  // namespace vxsim
