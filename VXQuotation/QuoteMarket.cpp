/*
 * Works out session times, trading days and instrument filters for quote markets. The first
 * session added to a group decides whether it is a night group, and both time queries rest on
 * that. A market guards its fields, groups, calendar and code list with one lock. The code list is
 * replaced as a whole and not changed once installed, so the filters walk a snapshot without the
 * lock. That lock is not recursive: a member holding it must not call another member that takes
 * it.
 */
#include "VXQuotation/QuoteMarket.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

// The first session's start decides, with the lower bound included and the upper one not: 2100
// gives 1260 and makes a night group, while 900 (540) and 3300 (1980) do not.
constexpr int kNightFrom = 1230;  // 20:30 in minutes
constexpr int kNightTo = 1950;    // 32:30 in minutes
constexpr int kMinutesPerDay = 1440;
constexpr int kAuctionLead = 5;
// Exchange calendars never close a market for this long; a calendar that does
// is broken, and the search for a trading day gives up instead of looping.
constexpr int kMaxDaysToTradingDay = 60;
// Group codes have 9 bytes and quote codes 30; a longer pattern is bad input.
constexpr size_t kMaxPatternBytes = 80;

bool hasHighBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

// Over-long patterns match nothing; non-ASCII ones are matched byte-wise all the same.
bool acceptPattern(std::string_view pattern) {
    if (pattern.size() > kMaxPatternBytes) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("wildcard pattern of {} bytes refused", pattern.size());
        return false;
    }
    if (hasHighBit(pattern)) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("wildcard pattern with non-ASCII bytes");
    }
    return true;
}

// Indexes are cut to 16 bits here and in filterCodeKeys so that they compare alike; a key without
// a group gets 65535.
uint32_t groupIndexOf(const CodeInfo& info) {
    return info.groupInfo ? (info.groupInfo->getIndex() & 0xFFFF) : QuoteGroupInfo::kNoGroupIndex;
}

// A key that is not itself a quote key is resolved through getVXCodeKey. With neither, the text is
// empty, which a pattern starting with '*' still matches.
std::string_view quoteCodeOf(const CodeKey& key) {
    const VXCodeKey* vx = key.asVXCodeKey();
    if (vx) return vx->code();
    CodeKey quote = key.getVXCodeKey();
    vx = quote.asVXCodeKey();
    return vx ? vx->code() : std::string_view();
}

}  // namespace

// 2100 gives 21 * 60 = 1260 and 3300 gives 1980, so next-morning times stay above evening ones.
// Cutting the hour to 0..255 limits the result to 255 * 60 + 99 = 15399, which fits 16 bits.
uint16_t hhmmToMinutes(uint32_t hhmm) {
    return static_cast<uint16_t>(((hhmm / 100) % 256) * 60 + hhmm % 100);
}

// The end checks come before the byte reads, so neither text is read past its end. "rb*" matches
// "rb2410" and, through the second check, "rb" too; "rb" does not match "rb2410".
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    size_t i = 0;
    for (;; ++i) {
        if (i == pattern.size()) return i == text.size();
        if (i == text.size()) return pattern[i] == '*';
        if (pattern[i] == '*') return true;
        if (pattern[i] != text[i]) return false;
    }
}

bool isAllowMarket(int32_t marketId) {
    if (marketId == 1000) return true;
    if (marketId < 2000 || marketId > 2999) return false;
    switch (marketId) {
    case 2020: case 2090: case 2190: case 2290: case 2390: case 2490: case 2590: return false;
    default: break;
    }
    if (!*exchangeName(marketId)) VX_ASSERT_FAIL();  // unknown to the exchange table, still taken
    return true;
}

// ---------------------------------------------------------------------------
// QuoteGroupInfo

void QuoteGroupInfo::setCode(std::string_view code) {
    if (hasHighBit(code)) VX_ASSERT_FAIL();
    code_.assign(code);
}

// Sessions must be added in trading order, since hasNight and getTradingDay look at the first one
// and alsoHasTradingToday at the last.
void QuoteGroupInfo::addTradeTime(uint32_t startHHMM, uint32_t endHHMM) {
    const uint16_t s = hhmmToMinutes(startHHMM);
    const uint16_t e = hhmmToMinutes(endHHMM);
    if (e <= s) VX_ASSERT_FAIL();
    if (!sessions_.empty() && s <= sessions_.back().second) VX_ASSERT_FAIL();
    if (sessions_.empty()) {
        if (s < kAuctionLead) VX_ASSERT_FAIL();
        // The window runs from five minutes before the opening to the minute before it: 2100 gives
        // 1255 to 1259.
        auctionWindows_.emplace_back(static_cast<uint16_t>(s - kAuctionLead), static_cast<uint16_t>(s - 1));
    } else {
        switch (startHHMM) {
        case 845: case 900: case 930: case 3330: VXLOG_WARN("Error Start Time {}", startHHMM); break;
        // The next morning's opening at 09:00 has an auction of its own, 1975 to 1979; other later
        // sessions add no window.
        case 3300:
            auctionWindows_.emplace_back(static_cast<uint16_t>(s - kAuctionLead), static_cast<uint16_t>(s - 1));
            break;
        default: break;
        }
    }
    sessions_.emplace_back(s, e);
    minuteCount_ += static_cast<int32_t>(e) - static_cast<int32_t>(s);
}

bool QuoteGroupInfo::hasNight() const {
    if (sessions_.empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    const int m = sessions_.front().first;
    return m >= kNightFrom && m < kNightTo;
}

bool QuoteGroupInfo::alsoHasTradingToday(uint32_t flags, uint32_t hhmm) const {
    const std::vector<Range>* list = nullptr;
    if (flags & 1) list = &auctionWindows_;
    else if (flags & 2) list = &sessions_;
    else return false;
    if (list->empty()) {
        VX_ASSERT_FAIL();
        return false;
    }
    const int d = list->back().first;
    const int f = hhmmToMinutes(hhmm);
    // For a night group, a time before 20:30 counts as the following day and is moved on by 1440.
    // With a last session start of 3730 (2250), 850 becomes 530 + 1440 = 1970 and trading still
    // lies ahead; 1400 becomes 2280 and it does not.
    if (f < kNightFrom && hasNight()) return d > f + kMinutesPerDay;
    return d > f;
}

int32_t QuoteGroupInfo::getTradingDay(std::chrono::system_clock::time_point moment,
                                      const QuoteMarket* market) const {
    if (sessions_.empty()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    if (!market) VX_ASSERT_FAIL();  // weekends only then
    auto isTradingDay = [market](int32_t date) {
        if (market) return market->isTradingDay(static_cast<uint32_t>(date));
        const int wd = dayOfWeek(date / 10000, date / 100 % 100, date % 100);
        return wd >= 1 && wd <= 5;
    };

    // Floored to the minute first, because to_time_t may round or truncate and a rounded second
    // could cross a session limit.
    const time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::minutes>(moment));
    const LocalDateTime local = toLocalDateTime(t);
    int32_t date = static_cast<int32_t>(local.date());
    const int now = local.hour * 60 + local.minute;
    // The trading day switches five minutes before the first session: at 20:55 for a start of
    // 2100, at 08:55 for 900.
    const bool early = now < static_cast<int>(sessions_.front().first) - kAuctionLead;

    // A night group's evening belongs to the next trading day; a day group's
    // early morning to the previous one.
    const int step = hasNight() ? 1 : -1;
    // Leaving holidays aside, a night group at 21:30 on Friday steps to Monday; 02:00 on Tuesday
    // stays Tuesday, and 02:00 on Saturday moves on to Monday. A day group starting at 900 goes
    // back to Friday both at 08:30 on Monday and at noon on Sunday.
    const bool mustStep = hasNight() ? !early : early;
    if (!mustStep && isTradingDay(date)) return date;
    for (int i = 0; i < kMaxDaysToTradingDay; ++i) {
        addDays(date, step);
        if (isTradingDay(date)) return date;
    }
    VX_ASSERT_FAIL();
    VXLOG_ERR("no trading day within {} days; the holiday calendar of market {} is broken", kMaxDaysToTradingDay,
              market ? market->getCode() : std::string());
    return date;
}

// ---------------------------------------------------------------------------
// QuoteMarket

QuoteMarket::QuoteMarket(QuoteMarketFields fields, std::vector<QuoteGroupInfoPtr> groups,
                         MarketHolidayInfosPtr holidays)
    : fields_(std::move(fields)),
      groups_(std::move(groups)),
      holidays_(std::move(holidays)),
      codes_(std::make_shared<const CodeList>()) {}

// Replaces fields, groups and calendar but leaves the code list and its stamp alone. A status
// stored by setStatus is overwritten with the one in the new fields.
void QuoteMarket::update(const QuoteMarketFields& fields, std::vector<QuoteGroupInfoPtr> groups,
                         MarketHolidayInfosPtr holidays) {
    {
        std::shared_lock lock(lock_);
        if (fields.id != fields_.id) VX_ASSERT_FAIL();
        if (groups.size() < groups_.size()) VX_ASSERT_FAIL();
    }
    // The shared lock above has to be released first: a shared_mutex cannot be upgraded, and
    // waiting for exclusive access while sharing it would deadlock.
    std::unique_lock lock(lock_);
    fields_ = fields;
    groups_ = std::move(groups);
    holidays_ = std::move(holidays);
}

void QuoteMarket::setHolidays(MarketHolidayInfosPtr holidays) {
    std::unique_lock lock(lock_);
    holidays_ = std::move(holidays);
}

QuoteMarket::CodeListPtr QuoteMarket::snapshot() const {
    std::shared_lock lock(lock_);
    return codes_;
}

void QuoteMarket::installCodes(const CodeListStamp& stamp, CodeListPtr codes) {
    std::unique_lock lock(lock_);
    // No holidays yet is the connect sequence's order, not a fault: the
    // holiday file is read beside the name tables and its reader hands each
    // market its holidays when it is done (QuoteDataMgr::updateHolidays).
    stamp_ = stamp;
    codes_ = std::move(codes);
}

// Replaces the whole list. A null pointer still installs the stamp, together with an empty list.
void QuoteMarket::updateCodes(const CodeListStamp& stamp, const std::vector<CodeKey>* codes) {
    auto list = std::make_shared<CodeList>();
    if (!codes) {
        VX_ASSERT_FAIL();
    } else {
        list->reserve(codes->size());
        for (const CodeKey& key : *codes)
            if (key) list->add(key);
    }
    installCodes(stamp, std::move(list));
}

// Applies a difference to a copy of the current list. Taking the list and installing the result
// are separate lock steps, so updates of one market must come one after another, or a later
// install drops an earlier change.
void QuoteMarket::updateCodes(const CodeListStamp& stamp, const std::vector<CodeKey>& added,
                              const std::vector<CodeKey>& removed) {
    CodeListPtr current = snapshot();
    if (!current) VX_ASSERT_FAIL();
    auto list = current ? std::make_shared<CodeList>(*current) : std::make_shared<CodeList>();
    for (const CodeKey& key : removed)
        if (!list->contains(key)) VX_ASSERT_FAIL();
    // Removal goes first, so a key named in both lists ends up in the result.
    list->eraseAll(removed);
    for (const CodeKey& key : added)
        if (key) list->add(key);
    installCodes(stamp, std::move(list));
}

// Takes lock_, so callers must not hold it. They compare the position found with a group's own
// index, so each group has to stand in groups_ at the position of its index.
int QuoteMarket::findGroupIndex(std::string_view code) const {
    std::shared_lock lock(lock_);
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] && groups_[i]->getCode() == code) return static_cast<int>(i);
    return -1;
}

// Entries already in out are kept, and a refused pattern adds none. Keys are looked up on a
// snapshot, so an update that arrives meanwhile does not disturb the walk.
void QuoteMarket::filterCodeKeys(std::string_view g, std::string_view c, std::vector<CodeKey>& out) const {
    CodeListPtr codes = snapshot();
    if (!codes) return;
    out.reserve(out.size() + codes->size());
    if (!acceptPattern(g) || !acceptPattern(c)) return;

    if (g.find('*') != std::string_view::npos) {
        std::vector<uint32_t> matching;
        for (const QuoteGroupInfoPtr& group : getGroups())
            if (group && wildcardMatch(g, group->getCode())) matching.push_back(group->getIndex() & 0xFFFF);
        for (const CodeKey& key : *codes) {
            CodeInfoPtr info = key.getCodeInfo();
            if (!info) {
                VX_ASSERT_FAIL();
                continue;
            }
            if (std::find(matching.begin(), matching.end(), groupIndexOf(*info)) != matching.end())
                out.push_back(key);
        }
        return;
    }

    const int filter = g.empty() ? -1 : findGroupIndex(g);
    for (const CodeKey& key : *codes) {
        CodeInfoPtr info = key.getCodeInfo();
        if (!info) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (filter >= 0 && groupIndexOf(*info) != static_cast<uint32_t>(filter)) continue;
        if (!c.empty() && !wildcardMatch(c, quoteCodeOf(key))) continue;
        out.push_back(key);
    }
}

// Tests one key as filterCodeKeys tests a list, so a change to the rules belongs in both. For a
// wildcard, the group code comes from the key's own info, not from the market's group list.
bool QuoteMarket::isMatchCodeKey(std::string_view g, std::string_view c, const CodeKey& key) const {
    CodeInfoPtr info = key.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!acceptPattern(g) || !acceptPattern(c)) return false;
    if (g.find('*') != std::string_view::npos) {
        if (!info->groupInfo) {
            VX_ASSERT_FAIL();
            return false;
        }
        return wildcardMatch(g, info->groupInfo->getCode());
    }
    const int filter = g.empty() ? -1 : findGroupIndex(g);
    if (filter >= 0 && groupIndexOf(*info) != static_cast<uint32_t>(filter)) return false;
    return c.empty() || wildcardMatch(c, quoteCodeOf(key));
}

// Without a calendar the answer is false, so isTradingDay then takes every weekday as a trading
// day.
bool QuoteMarket::isHoliday(uint32_t yyyymmdd) const {
    std::shared_lock lock(lock_);
    if (!holidays_) {
        VX_ASSERT_FAIL();
        return false;
    }
    return holidays_->isHoliday(yyyymmdd);
}

bool QuoteMarket::isTradingDay(uint32_t yyyymmdd) const {
    const int wd = dayOfWeek(static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100),
                             static_cast<int>(yyyymmdd % 100));
    // The weekday test goes first, so a missing calendar is not reported for weekend dates.
    return wd >= 1 && wd <= 5 && !isHoliday(yyyymmdd);
}

int32_t QuoteMarket::getId() const {
    std::shared_lock lock(lock_);
    return fields_.id;
}

std::wstring QuoteMarket::getName() const {
    std::shared_lock lock(lock_);
    return fields_.name;
}

std::string QuoteMarket::getCode() const {
    std::shared_lock lock(lock_);
    return fields_.code;
}

// Returned by value, since update and setStatus can rewrite the fields once the lock is released.
QuoteMarketFields QuoteMarket::getFields() const {
    std::shared_lock lock(lock_);
    return fields_;
}

void QuoteMarket::setStatus(const std::array<int32_t, 4>& status) {
    std::unique_lock lock(lock_);
    fields_.marketStatus = status;
}

CodeListStamp QuoteMarket::getCodeListStamp() const {
    std::shared_lock lock(lock_);
    return stamp_;
}

std::vector<QuoteGroupInfoPtr> QuoteMarket::getGroups() const {
    std::shared_lock lock(lock_);
    return groups_;
}

QuoteGroupInfoPtr QuoteMarket::getGroupInfo(uint32_t index) const {
    std::shared_lock lock(lock_);
    if (index >= groups_.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return groups_[index];
}

MarketHolidayInfosPtr QuoteMarket::getHolidays() const {
    std::shared_lock lock(lock_);
    return holidays_;
}

QuoteMarket::CodeListPtr QuoteMarket::getCodes() const { return snapshot(); }
