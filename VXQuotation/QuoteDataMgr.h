#pragma once
// Market list of the own quote server and its fixed exchange table.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "VXQuotation/QuoteMarket.h"

// Narrow exchange code of a quote market id; the empty text for an unknown id.
const char* exchangeName(int32_t marketId);

class QuoteDataMgr {
public:
    static QuoteDataMgr& getInstance();
    QuoteDataMgr(const QuoteDataMgr&) = delete;
    QuoteDataMgr& operator=(const QuoteDataMgr&) = delete;

    // Creates or refreshes a market from a markets reply; the holiday record of
    // its code comes from the table last handed to updateHolidays. Always true.
    bool newUpdateMarket(const QuoteMarketFields& fields, std::vector<QuoteGroupInfoPtr> groups);
    // The market of an id or empty; the caller holds marketLock() shared.
    QuoteMarketPtr getMarket(int32_t marketId) const;
    // A copy of the list, taken under the market lock.
    std::vector<QuoteMarketPtr> getMarkets() const;
    // Keeps the table for markets created later and gives every market the
    // record of its code; markets without one keep theirs.
    void updateHolidays(std::shared_ptr<const HolidayInfos> holidays);

    std::shared_mutex& marketLock() const { return marketLock_; }

private:
    QuoteDataMgr() = default;

    mutable std::shared_mutex holidayLock_;
    std::shared_ptr<const HolidayInfos> holidays_;
    mutable std::shared_mutex marketLock_;
    std::vector<QuoteMarketPtr> markets_;  // sorted by id
};
