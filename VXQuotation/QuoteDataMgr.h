#pragma once
// Market list of the own quote server, its fixed exchange table, and the main
// contracts of each variety taken from server block "1000".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

    // The version values of the last complete markets reply (0, 0 before the
    // first); each markets request sends them back so the server answers
    // only what changed.
    std::pair<int32_t, int32_t> getMarketsVersion() const;
    void setMarketsVersion(int32_t value1, int32_t value2);

    // Stores a market's status and its three values (-1: not carried); a
    // change to status 2 asks for the market's name table again.
    void updateMarketStatus(int32_t marketId, int32_t status, int32_t value1, int32_t value2, int32_t value3);

    // After every catalogue update: the blocks rebuild their lists, and the
    // main contracts are read again from block "1000".
    void onCodesUpdated();
    // Rebuilds the main-contract table from the codes of the main-contract block.
    void updateMasterCodes(const std::vector<CodeKey>& codes);
    // The first main contract of a variety, or empty.
    CodeKey getMajorCodeByVarietyCodeKey(const CodeKey& varietyKey) const;

    // --- services of the layers above, registered at start-up ---
    // The quote connection's name-table request of a market.
    using NameTableRequester = std::function<void(int32_t marketId)>;
    void setNameTableRequester(NameTableRequester fn);
    // The block registry: drop every block's cached code list; and the code
    // list of the server block "1000" (nullopt: no such block; null: the
    // block gives no list).
    struct BlockAccess {
        std::function<void()> resetCaches;
        std::function<std::optional<std::shared_ptr<const std::vector<CodeKey>>>()> masterBlockCodes;
    };
    void setBlockAccess(BlockAccess access);

    // The data of a fresh start (tests): no markets, holiday table, main
    // contracts or markets version. The services of the layers above stay:
    // their owners register and withdraw them.
    void reset();

private:
    QuoteDataMgr() = default;
    // True once some market holds a name table.
    bool anyMarketHasCodes() const;

    mutable std::mutex versionLock_;
    std::pair<int32_t, int32_t> marketsVersion_{0, 0};

    mutable std::mutex hooksLock_;
    NameTableRequester nameTableRequester_;
    BlockAccess blockAccess_;

    mutable std::shared_mutex masterLock_;
    std::map<CodeKey, std::vector<CodeKey>> masterCodes_;  // variety key -> quote keys

    mutable std::shared_mutex holidayLock_;
    std::shared_ptr<const HolidayInfos> holidays_;
    mutable std::shared_mutex marketLock_;
    std::vector<QuoteMarketPtr> markets_;  // sorted by id
};
