/*
 * Answers whether a yyyymmdd date is an exchange holiday, using sorted vectors that are filled
 * first and then only searched. HolidayInfos files calendars by name and links them to markets; a
 * market picks the calendar for the date's year, and that calendar searches its own dates. A
 * calendar goes through addHoliday before addMarketInfo, because the first puts its dates in order
 * and the second expects to find its name in the table. Inserts find their place by binary search,
 * so each search must use the same ordering as the insert. Nothing here takes a lock.
 */
#include "VXQuotation/Holiday.h"

#include <algorithm>

#include "Include/VXLog.h"

namespace {

// Byte-wise order of ASCII letters without case.
int compareNoCase(std::string_view a, std::string_view b) {
    // The common length is compared first and the shorter text wins a tie: "cn" equals "CN", and
    // "SH" sorts before "SHF". Bytes outside a to z are compared unchanged, as unsigned values.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Integer division drops month and day: 20250131 / 10000 gives 2025.
uint16_t yearOf(uint32_t yyyymmdd) { return static_cast<uint16_t>(yyyymmdd / 10000); }

}  // namespace

// ---------------------------------------------------------------------------
// HolidayInfo

HolidayInfo::HolidayInfo(std::string name, uint32_t year) : name_(std::move(name)), year_(year) {}

// Dates are appended unsorted, so contains can be relied on only after HolidayInfos::addHoliday
// has checked their order.
void HolidayInfo::_addDay(uint32_t yyyymmdd) {
    if (yearOf(yyyymmdd) != static_cast<uint16_t>(year_)) VX_ASSERT_FAIL();
    dates_.push_back(yyyymmdd);
}

bool HolidayInfo::contains(uint32_t yyyymmdd) const {
    return std::binary_search(dates_.begin(), dates_.end(), yyyymmdd);
}

// ---------------------------------------------------------------------------
// MarketHolidayInfos

void MarketHolidayInfos::add(HolidayInfoPtr calendar) {
    if (!calendar) {
        VX_ASSERT_FAIL();
        return;
    }
    // A calendar of an equal year lands behind the existing one, while isHoliday takes the first
    // of that year; this is how the earlier one wins.
    auto at = std::upper_bound(calendars_.begin(), calendars_.end(), calendar->getYear(),
                               [](uint32_t year, const HolidayInfoPtr& c) { return year < c->getYear(); });
    if (at != calendars_.begin() && (*(at - 1))->getYear() == calendar->getYear()) VX_ASSERT_FAIL();
    calendars_.insert(at, std::move(calendar));
}

bool MarketHolidayInfos::isHoliday(uint32_t yyyymmdd) const {
    const uint16_t year = yearOf(yyyymmdd);
    auto at = std::lower_bound(calendars_.begin(), calendars_.end(), year,
                               [](const HolidayInfoPtr& c, uint16_t y) { return c->getYear() < y; });
    // lower_bound may stop at a later year. With calendars for 2024 and 2026, 20250101 lands on
    // 2026 and is answered false.
    if (at == calendars_.end() || (*at)->getYear() != year) return false;
    return (*at)->contains(yyyymmdd);
}

// ---------------------------------------------------------------------------
// HolidayInfos

void HolidayInfos::addHoliday(std::shared_ptr<HolidayInfo> calendar) {
    if (!calendar) {
        VX_ASSERT_FAIL();
        return;
    }
    // Sorting happens in place while the calendar is still mutable; the table then holds it as a
    // pointer to const.
    auto& dates = calendar->dates_;
    if (!std::is_sorted(dates.begin(), dates.end())) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("holiday calendar {} lists its dates out of order; sorted", calendar->getName());
        std::sort(dates.begin(), dates.end());
    }
    auto at = std::upper_bound(calendars_.begin(), calendars_.end(), calendar->getName(),
                               [](const std::string& name, const HolidayInfoPtr& c) { return name < c->getName(); });
    // An equal name can only sit directly before the insertion point. A duplicate is still filed,
    // but getHoliday keeps returning the earlier one.
    if (at != calendars_.begin() && (*(at - 1))->getName() == calendar->getName()) VX_ASSERT_FAIL();
    calendars_.insert(at, std::move(calendar));
}

HolidayInfoPtr HolidayInfos::getHoliday(std::string_view name) const {
    if (name.empty()) return nullptr;
    // The search is case-sensitive, matching the order used by addHoliday: "cn-2025" does not find
    // "CN-2025".
    auto at = std::lower_bound(calendars_.begin(), calendars_.end(), name,
                               [](const HolidayInfoPtr& c, std::string_view n) { return c->getName() < n; });
    return at != calendars_.end() && (*at)->getName() == name ? *at : nullptr;
}

void HolidayInfos::addMarketInfo(std::string_view marketCode, const HolidayInfoPtr& calendar) {
    // A calendar missing from the table raises the assertion but is linked all the same; only null
    // is turned away.
    if (!calendar || !getHoliday(calendar->getName())) VX_ASSERT_FAIL();
    if (!calendar) return;
    auto at = std::lower_bound(markets_.begin(), markets_.end(), marketCode,
                               [](const std::shared_ptr<MarketHolidayInfos>& m, std::string_view code) {
                                   return compareNoCase(m->getCode(), code) < 0;
                               });
    // The record keeps the spelling that created it: after "cffex", a call with "CFFEX" adds to
    // the same record.
    if (at == markets_.end() || compareNoCase((*at)->getCode(), marketCode) != 0)
        at = markets_.insert(at, std::make_shared<MarketHolidayInfos>(std::string(marketCode)));
    (*at)->add(calendar);
}

MarketHolidayInfosPtr HolidayInfos::getMarketInfo(std::string_view marketCode) const {
    if (marketCode.empty()) return nullptr;
    auto at = std::lower_bound(markets_.begin(), markets_.end(), marketCode,
                               [](const std::shared_ptr<MarketHolidayInfos>& m, std::string_view code) {
                                   return compareNoCase(m->getCode(), code) < 0;
                               });
    if (at == markets_.end() || compareNoCase((*at)->getCode(), marketCode) != 0) return nullptr;
    return *at;
}

bool HolidayInfos::isHoliday(uint32_t yyyymmdd) const {
    if (markets_.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Other markets are not consulted: with "SHFE" and "CFFEX" filed, CFFEX sorts first and alone
    // decides.
    return markets_.front()->isHoliday(yyyymmdd);
}
