#pragma once
// A seeded random-walk market for the simulators: every instrument has a last
// price that moves by whole ticks and a book of five bid and five ask levels
// around it. The same seed gives the same prices, so tests can predict them;
// each instrument walks on its own generator (the seed and its code), so
// servers quoting different lists still agree on an instrument they share
// once they stand at the same step.
// Thread-safe: servers step and read it from their own threads.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vxsim {

struct BookLevel {
    double bidPrice = 0;
    int32_t bidVolume = 0;
    double askPrice = 0;
    int32_t askVolume = 0;
};

struct MarketQuote {
    int32_t marketId = 0;
    std::string code;
    double priceTick = 1;
    double preClose = 0;
    double preSettlement = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double last = 0;
    double upperLimit = 0;
    double lowerLimit = 0;
    double volume = 0;
    double turnover = 0;
    double openInterest = 0;
    int32_t curVolume = 0;
    int32_t tradingDay = 0;
    int32_t updateTime = 0;  // HHMMSS * 1000 + milliseconds
    std::array<BookLevel, 5> book{};
};

// One minute bar of an instrument's day; `time` is the bar's minute (HHMM),
// a quote going into the bar of the next whole minute.
struct MinuteBar {
    int32_t date = 0;
    int16_t time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double turnover = 0;
    double openInterest = 0;
};

// A listed option as the quote server describes it.
struct SimOption {
    int32_t marketId = 0;
    std::string code;
    std::string underlying;  // the underlying's code, optionally "code.suffix"
    double volatility = 0.2;
    int32_t unit = 10;
    uint8_t style = 0;  // 0 European, 1 American
    int32_t expireDate = 0;
};

class SimMarket {
public:
    static constexpr int kLevels = 5;

    explicit SimMarket(uint64_t seed, int32_t tradingDay = 20250102);

    // Adds an instrument at a base price (a whole number of ticks); the limits
    // are ±10 % of it.
    void addInstrument(int32_t marketId, const std::string& code, double basePrice, double priceTick);

    // One step of every instrument: the price moves by -2..+2 ticks (within the
    // limits), volume and the clock go on, the book is rebuilt around it.
    void step();
    // Steps until `count` steps were made since the start, the last one at
    // the time of day `clockMs` and those before it each half a second
    // earlier: servers sharing a clock stand at the same step. Nothing when
    // the market is already there.
    void stepTo(int64_t count, int32_t clockMs);
    int64_t stepCount() const;

    std::optional<MarketQuote> quote(int32_t marketId, const std::string& code) const;
    std::vector<MarketQuote> all() const;
    // The day's minute bars so far, from the opening bar at 09:00; empty for
    // an unknown instrument.
    std::vector<MinuteBar> minuteBars(int32_t marketId, const std::string& code) const;
    int32_t tradingDay() const;
    // Moves the market, its quotes and bars to another trading day.
    void setTradingDay(int32_t day);

    // A few option series: calls and puts around an underlying's price.
    void addOption(const SimOption& option);
    std::vector<SimOption> options(int32_t marketId) const;

private:
    void stepAtUnsafe(int32_t clockMs);
    void rebuildBook(MarketQuote& q, std::mt19937_64& rng);
    void addToBar(const MarketQuote& q, int16_t barTime);

    mutable std::mutex m_mutex;
    uint64_t m_seed;
    int64_t m_steps = 0;
    std::map<std::pair<int32_t, std::string>, std::mt19937_64> m_rngs;
    int32_t m_tradingDay;
    int32_t m_clockMs = 9 * 3600 * 1000;  // milliseconds of the day
    std::map<std::pair<int32_t, std::string>, MarketQuote> m_quotes;
    std::map<std::pair<int32_t, std::string>, std::vector<MinuteBar>> m_bars;
    std::vector<SimOption> m_options;
};

}  // namespace vxsim
