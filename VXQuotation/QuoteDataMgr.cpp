/*
 * Keeps the list of quote markets, the holiday table and the main contracts of each variety for
 * the whole process. Markets enter through newUpdateMarket and stay sorted by id for binary
 * search. Status changes and catalogue updates end in hooks that other layers register, called
 * with no lock of this class held. Each kind of data has its own mutex, and one is released before
 * the next is taken; only a market's internal lock is taken under marketLock_.
 */
#include "VXQuotation/QuoteDataMgr.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"

const char* exchangeName(int32_t marketId) {
    switch (marketId) {
    case 1000: return "SHSE";
    case 1001: return "SZSE";
    case 2000: case 2001: case 2002: case 2010: case 2011: case 2020: case 2090: return "SHFE";
    case 2100: case 2101: case 2102: case 2110: case 2111: case 2190: return "DCE";
    case 2200: case 2201: case 2202: case 2210: case 2211: case 2290: return "CZCE";
    case 2300: case 2302: case 2310: case 2390: return "CFFEX";
    case 2400: case 2402: case 2490: return "INE";
    case 2501: case 2502: case 2590: return "GFEX";
    default: return "";
    }
}

namespace {

// Finds the first market whose id is not below the given one, so callers still compare the id:
// with 1000 and 2100 held, 2000 lands on 2100. The iterator goes stale once the list changes, so
// marketLock_ must be held.
auto lowerById(const std::vector<QuoteMarketPtr>& markets, int32_t id) {
    return std::lower_bound(markets.begin(), markets.end(), id,
                            [](const QuoteMarketPtr& m, int32_t v) { return m->getId() < v; });
}

}  // namespace

QuoteDataMgr& QuoteDataMgr::getInstance() {
    static QuoteDataMgr s_instance;
    return s_instance;
}

bool QuoteDataMgr::newUpdateMarket(const QuoteMarketFields& fields, std::vector<QuoteGroupInfoPtr> groups) {
    MarketHolidayInfosPtr holidays;
    {
        std::shared_lock lock(holidayLock_);
        if (holidays_) holidays = holidays_->getMarketInfo(fields.code);
    }
    std::unique_lock lock(marketLock_);
    auto at = lowerById(markets_, fields.id);
    if (at == markets_.end() || (*at)->getId() != fields.id) {
        // Inserting at the search position keeps markets_ sorted, which lowerById depends on.
        markets_.insert(at, std::make_shared<QuoteMarket>(fields, std::move(groups), std::move(holidays)));
        return true;
    }
    if ((*at)->getName() != fields.name) VX_ASSERT_FAIL();
    (*at)->update(fields, std::move(groups), std::move(holidays));
    return true;
}

// Takes no lock itself: updateMarketStatus calls it with marketLock_ held, and a shared_mutex must
// not be locked twice by one thread.
QuoteMarketPtr QuoteDataMgr::getMarket(int32_t marketId) const {
    auto at = lowerById(markets_, marketId);
    return at != markets_.end() && (*at)->getId() == marketId ? *at : nullptr;
}

std::vector<QuoteMarketPtr> QuoteDataMgr::getMarkets() const {
    std::shared_lock lock(marketLock_);
    return markets_;
}

std::pair<int32_t, int32_t> QuoteDataMgr::getMarketsVersion() const {
    std::lock_guard lock(versionLock_);
    return marketsVersion_;
}

void QuoteDataMgr::setMarketsVersion(int32_t value1, int32_t value2) {
    std::lock_guard lock(versionLock_);
    marketsVersion_ = {value1, value2};
}

void QuoteDataMgr::updateHolidays(std::shared_ptr<const HolidayInfos> holidays) {
    {
        // Stored before the markets are walked, so a market whose creation starts after this point
        // picks up the new table itself.
        std::unique_lock lock(holidayLock_);
        holidays_ = holidays;
    }
    // Without a new table the stored one is dropped, but existing markets keep their calendars.
    if (!holidays) return;
    for (const QuoteMarketPtr& market : getMarkets())
        if (MarketHolidayInfosPtr record = holidays->getMarketInfo(market->getCode()))
            market->setHolidays(std::move(record));
}

void QuoteDataMgr::updateMarketStatus(int32_t marketId, int32_t status, int32_t value1, int32_t value2,
                                      int32_t value3) {
    int32_t oldStatus;
    {
        // Held exclusively so that reading the old status and storing the new one form one step;
        // of two equal updates only one sees the change.
        std::unique_lock lock(marketLock_);
        QuoteMarketPtr market = getMarket(marketId);
        if (!market) return;
        oldStatus = market->getFields().marketStatus[0];
        market->setStatus({status, value1, value2, value3});
    }
    // Only a move into status 2 goes on: 1 to 2 asks for the name table, while 2 to 2 and 2 to 1
    // do not.
    if (status == oldStatus || status != 2) return;
    NameTableRequester request;
    {
        // Copied here and called after the lock is gone, so the hook may register another
        // requester without a deadlock.
        std::lock_guard lock(hooksLock_);
        request = nameTableRequester_;
    }
    if (request) request(marketId);
    else VXLOG_WARN("market {} turned to status 2; no quote connection to ask for its name table", marketId);
}

void QuoteDataMgr::setNameTableRequester(NameTableRequester fn) {
    std::lock_guard lock(hooksLock_);
    nameTableRequester_ = std::move(fn);
}

void QuoteDataMgr::setBlockAccess(BlockAccess access) {
    std::lock_guard lock(hooksLock_);
    blockAccess_ = std::move(access);
}

void QuoteDataMgr::reset() {
    // The empty list also takes the marks off the keys; clearing masterCodes_ alone would leave
    // them set.
    updateMasterCodes({});
    {
        std::unique_lock lock(marketLock_);
        markets_.clear();
    }
    {
        std::unique_lock lock(holidayLock_);
        holidays_.reset();
    }
    setMarketsVersion(0, 0);
}

void QuoteDataMgr::onCodesUpdated() {
    BlockAccess blocks;
    {
        std::lock_guard lock(hooksLock_);
        blocks = blockAccess_;
    }
    // Comes before the block is read, so that the read is not answered from an old cached list.
    if (blocks.resetCaches) blocks.resetCaches();
    if (!blocks.masterBlockCodes) return;
    std::optional<std::shared_ptr<const std::vector<CodeKey>>> codes = blocks.masterBlockCodes();
    if (!codes) return;
    if (!*codes) {
        // The trade front's instrument list can be merged before the quote
        // server's name tables arrive (a start with stored instruments): the
        // main-contract block has nothing to list yet, which is no fault.
        if (anyMarketHasCodes()) VX_ASSERT_FAIL();
        else VXLOG_INFO("main contracts wait for the quote server's name tables");
        return;
    }
    updateMasterCodes(**codes);
}

bool QuoteDataMgr::anyMarketHasCodes() const {
    std::shared_lock lock(marketLock_);
    for (const QuoteMarketPtr& market : markets_) {
        QuoteMarket::CodeListPtr codes = market->getCodes();
        if (codes && !codes->empty()) return true;
    }
    return false;
}

void QuoteDataMgr::updateMasterCodes(const std::vector<CodeKey>& codes) {
    std::unique_lock lock(masterLock_);
    // The old marks must go while the table still names their keys; a contract missing from the
    // new list would otherwise stay marked.
    for (auto& [variety, keys] : masterCodes_)
        for (const CodeKey& key : keys) key->_setMasterType(0);
    masterCodes_.clear();
    for (const CodeKey& code : codes) {
        CodeKey quoteKey = code._getVXCodeKey();
        if (!quoteKey) {
            VX_ASSERT_FAIL();
            continue;
        }
        CodeInfoPtr info = quoteKey->getLinkedCodeInfo();
        if (!info) continue;
        if (!info->varietyKey) {
            VX_ASSERT_FAIL();
            continue;
        }
        auto [entry, added] = masterCodes_.try_emplace(info->varietyKey);
        // Input order decides: two contracts of one variety followed by one of another get 1, 2,
        // 1. The push below leaves no entry empty, and its front is the key
        // getMajorCodeByVarietyCodeKey returns.
        quoteKey->_setMasterType(added ? 1 : 2);
        entry->second.push_back(quoteKey);
    }
}

CodeKey QuoteDataMgr::getMajorCodeByVarietyCodeKey(const CodeKey& varietyKey) const {
    if (!varietyKey) {
        VX_ASSERT_FAIL();
        return {};
    }
    std::shared_lock lock(masterLock_);
    auto found = masterCodes_.find(varietyKey);
    return found == masterCodes_.end() || found->second.empty() ? CodeKey() : found->second.front();
}
