#pragma once
// The two latest order reports of all accounts, shown by the order-entry panels
// as one-line summaries of what was just sent and how the broker answered.

#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDataType.h"

// A wide text with colour runs: (colour, length) pairs in text order.
struct ColorTextLine {
    std::wstring text;
    std::vector<std::pair<uint32_t, uint32_t>> runs;

    void append(std::wstring_view piece, uint32_t color);
};

class LastOrderInfos {
public:
    static constexpr size_t kMaxEntries = 2;

    static LastOrderInfos& getInstance();

    // Keeps a copy of the report; the oldest entries go beyond two.
    void add(AccKeyPtr account, const CTP_677::CThostFtdcOrderField& rec);
    // The line of entry `index` (0 the newest); empty past the end. Pieces
    // without a colour of their own take `defaultColor`.
    ColorTextLine get(size_t index, uint32_t defaultColor) const;
    size_t size() const;
    // Emptied at the day switch and at exit.
    void clear();

private:
    struct Entry {
        AccKeyPtr account;
        CTP_677::CThostFtdcOrderField rec;
    };
    static ColorTextLine buildLine(const Entry& entry, uint32_t defaultColor);

    mutable std::shared_mutex lock_;
    std::deque<Entry> entries_;  // oldest first
};
