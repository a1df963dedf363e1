#include "VXQuotation/QuoteDataMgr.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"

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
        markets_.insert(at, std::make_shared<QuoteMarket>(fields, std::move(groups), std::move(holidays)));
        return true;
    }
    if ((*at)->getName() != fields.name) VX_ASSERT_FAIL();
    (*at)->update(fields, std::move(groups), std::move(holidays));
    return true;
}

QuoteMarketPtr QuoteDataMgr::getMarket(int32_t marketId) const {
    auto at = lowerById(markets_, marketId);
    return at != markets_.end() && (*at)->getId() == marketId ? *at : nullptr;
}

std::vector<QuoteMarketPtr> QuoteDataMgr::getMarkets() const {
    std::shared_lock lock(marketLock_);
    return markets_;
}

void QuoteDataMgr::updateHolidays(std::shared_ptr<const HolidayInfos> holidays) {
    {
        std::unique_lock lock(holidayLock_);
        holidays_ = holidays;
    }
    if (!holidays) return;
    for (const QuoteMarketPtr& market : getMarkets())
        if (MarketHolidayInfosPtr record = holidays->getMarketInfo(market->getCode()))
            market->setHolidays(std::move(record));
}
