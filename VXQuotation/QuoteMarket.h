#pragma once
// Quote markets of the own quote server: trading-session groups with their
// call-auction windows, the trading day of a moment, holiday calendars and the
// market's instrument list with the wildcard filters of rule blocks.
//
// Times of day are HHMM on a trading-day clock: a group with a night session
// keeps its evening times (2100) and gives the next morning past 2400 (3300 is
// 09:00 of the next calendar day). Sessions are held in minutes.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Include/VXClass.h"
#include "VXQuotation/CodeKey.h"
#include "VXQuotation/Holiday.h"

class QuoteMarket;

// Minutes of an HHMM time: (HHMM / 100 mod 256) * 60 + HHMM mod 100.
uint16_t hhmmToMinutes(uint32_t hhmm);

// Byte-wise, case-sensitive match; '*' matches any rest (also an empty one)
// and ends the pattern.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// Markets the terminal takes from the quote server: 1000 and 2000..2999
// except the exchanges' summary markets.
bool isAllowMarket(int32_t marketId);

// One trading-session group of a market; built once while the markets reply
// is decoded, read-only once published.
class QuoteGroupInfo {
public:
    using Range = std::pair<uint16_t, uint16_t>;  // start, end in minutes

    static constexpr uint16_t kNoGroupIndex = 65535;

    explicit QuoteGroupInfo(uint32_t index = 0) : index_(index) {}

    // Group codes are 7-bit ASCII; other bytes are kept with one assertion record.
    void setCode(std::string_view code);
    void setName(std::wstring name) { name_ = std::move(name); }
    // The two small values of the group record; the first is the group type.
    void setValues(int32_t type, int32_t value2) {
        type_ = type;
        value2_ = value2;
    }
    // Adds one session (HHMM); sessions out of order are kept and reported.
    void addTradeTime(uint32_t startHHMM, uint32_t endHHMM);

    bool hasNight() const;
    // Whether the last auction window (flags bit 0) or the last session start
    // (bit 1) still lies ahead of time t (HHMM) on this trading day.
    bool alsoHasTradingToday(uint32_t flags, uint32_t hhmm) const;
    // The trading day (yyyymmdd) a moment belongs to; 0 for a group without sessions.
    int32_t getTradingDay(std::chrono::system_clock::time_point moment, const QuoteMarket* market) const;

    uint32_t getIndex() const { return index_; }
    const std::string& getCode() const { return code_; }
    const std::wstring& getName() const { return name_; }
    int32_t getGroupType() const { return type_; }
    int32_t getValue2() const { return value2_; }
    int32_t getMinuteCount() const { return minuteCount_; }
    const std::vector<Range>& getSessions() const { return sessions_; }
    const std::vector<Range>& getAuctionWindows() const { return auctionWindows_; }

private:
    uint32_t index_;
    std::string code_;
    std::wstring name_;
    int32_t type_ = 0;
    int32_t value2_ = 1;
    int32_t minuteCount_ = 1;  // one-minute points of a day, the opening point included
    std::vector<Range> sessions_;
    std::vector<Range> auctionWindows_;
};

using QuoteGroupInfoPtr = std::shared_ptr<const QuoteGroupInfo>;

// A market record of the markets reply and the values the quote service keeps with it.
struct QuoteMarketFields {
    int32_t id = 0;
    std::wstring name;
    std::string code;
    std::array<int32_t, 3> replyValues{};
    std::array<int32_t, 4> marketStatus{2, 0, 0, 0};  // status, then three values
    std::array<int32_t, 2> reserved{};
};

// The stamp delivered with each name-table update, kept as received.
struct CodeListStamp {
    int32_t value1 = 0;
    int32_t value2 = 0;
    int16_t value3 = 0;
};

class QuoteMarket {
public:
    using CodeList = VectorMap<CodeKey>;
    using CodeListPtr = std::shared_ptr<const CodeList>;

    QuoteMarket(QuoteMarketFields fields, std::vector<QuoteGroupInfoPtr> groups, MarketHolidayInfosPtr holidays);
    QuoteMarket(const QuoteMarket&) = delete;
    QuoteMarket& operator=(const QuoteMarket&) = delete;

    // Refreshes the market from a later markets reply.
    void update(const QuoteMarketFields& fields, std::vector<QuoteGroupInfoPtr> groups,
                MarketHolidayInfosPtr holidays);
    void setHolidays(MarketHolidayInfosPtr holidays);
    // Copy on write: readers keep the list they took.
    void updateCodes(const CodeListStamp& stamp, const std::vector<CodeKey>* codes);
    void updateCodes(const CodeListStamp& stamp, const std::vector<CodeKey>& added,
                     const std::vector<CodeKey>& removed);

    // Appends the keys matching a group pattern and a code pattern.
    void filterCodeKeys(std::string_view groupPattern, std::string_view codePattern,
                        std::vector<CodeKey>& out) const;
    bool isMatchCodeKey(std::string_view groupPattern, std::string_view codePattern, const CodeKey& key) const;

    bool isHoliday(uint32_t yyyymmdd) const;
    bool isTradingDay(uint32_t yyyymmdd) const;

    int32_t getId() const;
    std::wstring getName() const;
    std::string getCode() const;
    QuoteMarketFields getFields() const;
    void setStatus(const std::array<int32_t, 4>& status);
    CodeListStamp getCodeListStamp() const;
    std::vector<QuoteGroupInfoPtr> getGroups() const;
    // The group at an index; empty (with an assertion record) beyond the list.
    QuoteGroupInfoPtr getGroupInfo(uint32_t index) const;
    MarketHolidayInfosPtr getHolidays() const;
    CodeListPtr getCodes() const;

    std::shared_mutex& lock() const { return lock_; }

private:
    CodeListPtr snapshot() const;
    void installCodes(const CodeListStamp& stamp, CodeListPtr codes);
    // Index of the first group whose code equals the pattern; -1 without one.
    int findGroupIndex(std::string_view code) const;

    mutable std::shared_mutex lock_;
    QuoteMarketFields fields_;
    std::vector<QuoteGroupInfoPtr> groups_;
    MarketHolidayInfosPtr holidays_;
    CodeListStamp stamp_;
    CodeListPtr codes_;
};

using QuoteMarketPtr = std::shared_ptr<QuoteMarket>;
