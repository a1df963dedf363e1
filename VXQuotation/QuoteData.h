#pragma once
// The quote snapshot of one instrument at one update. Every source builds a
// fresh snapshot per update; the quotation facade runs adjust() once against
// the stored one and then publishes it, after which nobody changes it again.
//
// Numbers follow one rule: INVALID_VALUE marks an absent value, ±NOTYET_VALUE
// a value not yet known; a number is valid when isValidNumber() holds (0 is
// valid). Only the latest usable price (getNewPrice) also refuses 0.

#include <chrono>
#include <cstdint>
#include <memory>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"

namespace CTP_677 {
struct CThostFtdcDepthMarketDataField;
}

class QuoteMarket;

// Where a snapshot came from. Bit 0x20 marks the CTP sources (and spreads).
enum QuoteSource : int32_t {
    QS_VEXO_REPLY = 17,
    QS_VEXO_PUSH = 18,
    QS_CTP_TRADER = 33,
    QS_CTP_MD = 34,
    QS_ARB = 36,
};
inline constexpr int32_t kQuoteSourceCTPBit = 0x20;

// One book level.
struct AskBidLevel {
    int32_t bidVolume = 0;
    int32_t askVolume = 0;
    double bidPrice = INVALID_VALUE;
    double askPrice = INVALID_VALUE;

    // A side is empty when it carries neither a price nor a volume.
    bool isBidEmpty() const;
    bool isAskEmpty() const;
};

class QuoteData;
using QuoteDataPtr = std::shared_ptr<const QuoteData>;

// Trading day (yyyymmdd) a moment belongs to for one instrument, by the
// session group of its quote market (night sessions count for the next day);
// 0 when the instrument has no market or group.
int32_t getInstrumentTradingDay(const CodeInfo& info, std::chrono::system_clock::time_point moment);

class QuoteData {
public:
    static constexpr int kLevels = 5;
    // 100-ns ticks of one second.
    static constexpr int64_t kTicksPerSecond = 10000000;
    // A snapshot dated this far after the local clock takes the clock's time.
    static constexpr int64_t kFutureTicks = 60 * kTicksPerSecond;

    // An empty snapshot.
    explicit QuoteData(int32_t source);
    // From a CTP depth-market-data record (sources 33 and 34).
    QuoteData(int32_t source, const CTP_677::CThostFtdcDepthMarketDataField& rec);
    QuoteData(const QuoteData&) = default;
    QuoteData& operator=(const QuoteData&) = delete;

    // Leg snapshot of a spread; empty for a plain snapshot.
    virtual QuoteDataPtr getLegData(int index) const;

    // --- key ---
    const CodeKey& getCodeKey() const { return codeKey; }
    // The quote key the instrument maps to; empty when it has none.
    CodeKey getVXCodeKey() const;

    // --- book ---
    // Level 0..4; another level is an assertion and gives a spare level that
    // a parser may fill (rows past the fifth are dropped) and nobody reads.
    AskBidLevel& getAskBid(int level);
    const AskBidLevel& getAskBid(int level) const;
    double getAskPrice(int level) const;
    double getBidPrice(int level) const;
    double getAskPrice1() const { return getAskPrice(0); }
    double getBidPrice1() const { return getBidPrice(0); }

    // --- prices by purpose ---
    double getLastPrice() const { return lastPrice; }
    int64_t getUpdateDateTime() const;
    // last, open, pre-settlement, pre-close: the first usable one.
    double getNewPrice() const;
    // Reference of change columns: pre-settlement, pre-close, open, else getNewPrice.
    double getBasePrice() const;
    // Best price of the opposite side of a buy ('0') or sell ('1').
    double getOppPrice(char direction) const;
    int32_t getOppVolume(char direction) const;
    int32_t getExchangeType() const;
    // Price of a market order: the limit on SHFE and INE, else 0.
    double getLimitPrice(char direction) const;
    // Price of an order price type (1 market ... 10 queue board).
    double getPrice(int priceType, char direction) const;
    // Row 1..12 of the price ladder (limits, five asks, five bids).
    double getShowPrice(int row) const;
    double getPriceTick() const;
    // Contract multiplier × latest price, rounded.
    double getMarketValue() const;

    // --- option arithmetic ---
    double getLeverageRatio() const;
    double getActualLeverageRatio() const;
    double getPremiumRate() const;
    // Percent; absent when it cannot be determined.
    double getImpliedVolatility() const;
    double getTheoreticalPrice() const;

    // Normalises this new snapshot against the stored one (may be null);
    // false: the snapshot is stale and must not be stored.
    bool adjust(const QuoteData* previous);

    // Fields, in the order of the quote protocol's records.
    CodeKey codeKey;
    int32_t quoteSource;
    double lastPrice = INVALID_VALUE;
    double openPrice = INVALID_VALUE;
    double preClosePrice = INVALID_VALUE;
    double highestPrice = INVALID_VALUE;
    double lowestPrice = INVALID_VALUE;
    double upperLimitPrice = INVALID_VALUE;
    double lowerLimitPrice = INVALID_VALUE;
    double preSettlementPrice = INVALID_VALUE;
    double settlementPrice = INVALID_VALUE;
    AskBidLevel askBid[kLevels];
    double openInterest = INVALID_VALUE;
    double preOpenInterest = INVALID_VALUE;
    double averagePrice = INVALID_VALUE;
    double closePrice = INVALID_VALUE;
    double volume = 0;
    double turnover = INVALID_VALUE;
    int32_t curVolume = 0;
    int64_t updateTicks = 0;
    int32_t tradingDay = 0;
    int32_t actionDay = 0;
    int32_t updateTime = -1;
    int32_t updateMillisec = 0;

    virtual ~QuoteData() = default;

private:
    double bookPrice(int level, bool ask) const;
    // Underlying price F, option price, strike, option record: false when any is missing.
    struct OptionInputs;
    bool optionInputs(OptionInputs& in, bool assertMissing) const;

    AskBidLevel spare_;  // written instead of a level out of range
};

// Black-76 premium of an option on a future: kind '1' call, else put.
// -1 when F, K or sigma is not a valid number or T <= 0.
double calcOptionPrice(char kind, double F, double K, double sigma, double r, double T);

// A computed spread snapshot with the leg snapshots it was computed from.
class ArbQuoteData : public QuoteData {
public:
    static constexpr int kMaxLegs = 4;

    ArbQuoteData(const CodeKey& spreadKey, const QuoteDataPtr* legs, int legCount);

    QuoteDataPtr getLegData(int index) const override;

    QuoteDataPtr legQuotes[kMaxLegs];
};
