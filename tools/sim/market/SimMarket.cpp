/*
 * Runs a random walk for a set of instruments and keeps a quote, an order book and minute bars for
 * each. Quotes, bars and generators share the key of market and code, and one mutex guards them,
 * so readers get copies taken between steps. Each instrument draws from its own generator, seeded
 * from the market's seed and its code, so adding others does not disturb its walk. Add instruments
 * before stepping: one added later starts at its base price and misses the steps already counted.
 */
#include "tools/sim/market/SimMarket.h"

#include <algorithm>
#include <cmath>

namespace vxsim {

namespace {
double roundToTick(double price, double tick) { return std::round(price / tick) * tick; }

// FNV-1a: the same on every build, unlike std::hash.
uint64_t codeHash(const std::string& code) {
    uint64_t h = 1469598103934665603ULL;
    // Unsigned bytes keep non-ASCII characters from being sign-extended where char is signed. A
    // change to this hash changes every walk.
    for (unsigned char c : code) h = (h ^ c) * 1099511628211ULL;
    return h;
}

constexpr int32_t kDayMs = 24 * 3600 * 1000;
}  // namespace

SimMarket::SimMarket(uint64_t seed, int32_t tradingDay) : m_seed(seed), m_tradingDay(tradingDay) {}

// Adding the same market and code again starts it afresh: generator, quote and bars are all
// replaced.
void SimMarket::addInstrument(int32_t marketId, const std::string& code, double basePrice, double priceTick) {
    std::lock_guard<std::mutex> lk(m_mutex);
    MarketQuote q;
    q.marketId = marketId;
    q.code = code;
    q.priceTick = priceTick > 0 ? priceTick : 1;
    const double base = roundToTick(basePrice, q.priceTick);
    q.preClose = q.preSettlement = q.open = q.high = q.low = q.last = base;
    // Limits lie on the tick grid: base 3333 with tick 1 gives 3666 and 3000.
    q.upperLimit = roundToTick(base * 1.1, q.priceTick);
    q.lowerLimit = roundToTick(base * 0.9, q.priceTick);
    q.openInterest = 100000;
    q.tradingDay = m_tradingDay;
    q.updateTime = 90000000;
    std::mt19937_64& rng = m_rngs.insert_or_assign({marketId, code}, std::mt19937_64(m_seed ^ codeHash(code))).first->second;
    rebuildBook(q, rng);
    m_quotes[{marketId, code}] = q;
    MinuteBar opening;
    opening.date = m_tradingDay;
    opening.time = 900;
    opening.open = opening.high = opening.low = opening.close = base;
    opening.openInterest = q.openInterest;
    m_bars[{marketId, code}] = {opening};
}

// The caller holds m_mutex. Only the last bar is compared, so a new minute appends a bar, which
// opens at the price just stepped to and not at the previous close.
void SimMarket::addToBar(const MarketQuote& q, int16_t barTime) {
    std::vector<MinuteBar>& bars = m_bars[{q.marketId, q.code}];
    if (bars.empty() || bars.back().time != barTime) {
        MinuteBar b;
        b.date = m_tradingDay;
        b.time = barTime;
        b.open = b.high = b.low = q.last;
        bars.push_back(b);
    }
    MinuteBar& b = bars.back();
    b.close = q.last;
    b.high = std::max(b.high, q.last);
    b.low = std::min(b.low, q.last);
    b.volume += q.curVolume;
    b.turnover += q.curVolume * q.last;
    b.openInterest = q.openInterest;
}

std::vector<MinuteBar> SimMarket::minuteBars(int32_t marketId, const std::string& code) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_bars.find({marketId, code});
    return it == m_bars.end() ? std::vector<MinuteBar>() : it->second;
}

int32_t SimMarket::tradingDay() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_tradingDay;
}

// Quotes and bars already held are restamped with the new day; prices, volumes and bar times stay.
void SimMarket::setTradingDay(int32_t day) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_tradingDay = day;
    for (auto& [key, q] : m_quotes) q.tradingDay = day;
    for (auto& [key, bars] : m_bars)
        for (MinuteBar& b : bars) b.date = day;
}

void SimMarket::addOption(const SimOption& option) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_options.push_back(option);
}

std::vector<SimOption> SimMarket::options(int32_t marketId) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<SimOption> out;
    for (const SimOption& o : m_options)
        if (o.marketId == marketId) out.push_back(o);
    return out;
}

// Draws two volumes a level from the instrument's generator, so a change in level count or draw
// order shifts all later prices. At the upper limit every ask level repeats the limit price, and
// likewise the bids at the lower.
void SimMarket::rebuildBook(MarketQuote& q, std::mt19937_64& rng) {
    std::uniform_int_distribution<int32_t> volume(1, 500);
    for (int i = 0; i < kLevels; ++i) {
        BookLevel& l = q.book[i];
        l.bidPrice = std::max(q.lowerLimit, q.last - (i + 1) * q.priceTick);
        l.askPrice = std::min(q.upperLimit, q.last + (i + 1) * q.priceTick);
        l.bidVolume = volume(rng);
        l.askVolume = volume(rng);
    }
}

void SimMarket::step() {
    std::lock_guard<std::mutex> lk(m_mutex);
    // A clock of the day: a demo that runs past midnight starts the day again.
    stepAtUnsafe((m_clockMs + 500) % kDayMs);
}

// Makes up the missing steps under one lock, each at its own time, the last at clockMs: 7 steps
// done and count 10 with clockMs 34,000,000 runs 33,999,000, 33,999,500 and 34,000,000. A count
// already reached does nothing. Adding kDayMs brings times before midnight into range, so -300
// becomes 86,399,700.
void SimMarket::stepTo(int64_t count, int32_t clockMs) {
    std::lock_guard<std::mutex> lk(m_mutex);
    const int64_t behind = count - m_steps;
    for (int64_t i = behind - 1; i >= 0; --i)
        stepAtUnsafe(static_cast<int32_t>(((clockMs - i * 500) % kDayMs + kDayMs) % kDayMs));
}

int64_t SimMarket::stepCount() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_steps;
}

// The caller holds m_mutex. Both step and stepTo end here, so each call counts as one step for all
// instruments.
void SimMarket::stepAtUnsafe(int32_t clockMs) {
    std::uniform_int_distribution<int> move(-2, 2);
    std::uniform_int_distribution<int32_t> traded(1, 50);
    ++m_steps;
    m_clockMs = clockMs;
    const int32_t s = m_clockMs / 1000;
    const int32_t hhmmss = (s / 3600) * 10000 + (s / 60 % 60) * 100 + s % 60;
    // A bar is stamped with the minute it ends in: 09:30:00.500 goes to 931, while exactly
    // 09:30:00.000 still belongs to 930.
    const int32_t barMinute = (m_clockMs + 59999) / 60000 % (24 * 60);  // the next whole minute
    const auto barTime = static_cast<int16_t>(barMinute / 60 * 100 + barMinute % 60);
    for (auto& [key, q] : m_quotes) {
        std::mt19937_64& rng = m_rngs.at(key);
        // The limits are on the tick grid themselves, so clamping after rounding keeps the price
        // on it.
        q.last = std::clamp(roundToTick(q.last + move(rng) * q.priceTick, q.priceTick), q.lowerLimit, q.upperLimit);
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
        q.curVolume = traded(rng);
        q.volume += q.curVolume;
        q.turnover += q.curVolume * q.last;
        q.openInterest += move(rng);
        // HHMMSSmmm as one number: 09:30:00.500 is 93000500.
        q.updateTime = hhmmss * 1000 + m_clockMs % 1000;
        rebuildBook(q, rng);
        addToBar(q, barTime);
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
