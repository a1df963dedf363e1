#pragma once
// The process-wide store of intraday trends: instrument (quote key) → trend
// types → day series in trading-day order. Locks in order: manager, TrendDatas,
// DayTrendDatas. Replies arrive on the quote connection's receive thread, live
// quotes on the quote threads, reads on the UI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXQuotation/Trend/DayTrendData.h"

class DayTrendDatas {
public:
    DayTrendDatas(int32_t trendType, CodeKey codeKey) : trendType(trendType), codeKey(std::move(codeKey)) {}

    // The series of `currentDay` or later, asking for a refresh; else empty
    // after asking for the whole day.
    DayTrendDataPtr getCurrent(int32_t currentDay) const;
    // The same for the current trading day of the instrument's quote market
    // (its last status), else the local trading day.
    DayTrendDataPtr getCurrent() const;
    // Stores one reply (merged into the current day's series when it is one).
    void addDayTrendData(const std::shared_ptr<DayTrendData>& day, size_t startIndex, int32_t localDay);
    void onQuoteData(const QuoteData& quote);
    std::vector<DayTrendDataPtr> getDays() const;

    const int32_t trendType;
    const CodeKey codeKey;

private:
    mutable std::shared_mutex lock_;
    std::vector<DayTrendDataPtr> days_;  // by tradingDay ascending
};

class TrendDatas {
public:
    explicit TrendDatas(CodeKey codeKey) : codeKey(std::move(codeKey)) {}
    std::shared_ptr<DayTrendDatas> getDayTrendDatas(int32_t trendType = DayTrendData::kTrendTypeDay) const;
    std::shared_ptr<DayTrendDatas> getnDayTrendDatas(int32_t trendType);
    void onQuoteData(const QuoteData& quote) const;

    const CodeKey codeKey;

private:
    mutable std::shared_mutex lock_;
    std::map<int32_t, std::shared_ptr<DayTrendDatas>> groups_;
};

class TrendDatasManager {
public:
    // Sends a trend request from `startTime` (HHMM of the last bar, 0xFFFF
    // for the whole day); the quote connection installs it.
    using Requester = std::function<void(const CodeKey& quoteKey, uint16_t startTime)>;

    static TrendDatasManager& getInstance();

    // Hooks the live-quote step into the catalogue's quote road.
    void install();
    void setRequester(Requester requester);
    void requestTrend(const CodeKey& quoteKey, uint16_t startTime) const;

    // By instrument key (catalogue or quote key); asks for the day when absent.
    std::shared_ptr<TrendDatas> getTrendDatas(const CodeKey& code) const;
    std::shared_ptr<TrendDatas> getnTrendDatas(const CodeKey& quoteKey);
    // One parsed reply; `startIndex` is the index of its first bar in the day.
    void addDayTrendDatas(const CodeKey& quoteKey, const std::shared_ptr<DayTrendData>& day, size_t startIndex);
    void onQuoteData(const QuoteDataPtr& quote) const;

private:
    mutable std::shared_mutex lock_;
    std::unordered_map<CodeKey, std::shared_ptr<TrendDatas>, CodeKey::Hash> datas_;  // by key identity
    mutable std::shared_mutex requesterLock_;
    Requester requester_;
};
