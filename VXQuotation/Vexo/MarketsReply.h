#pragma once
// The markets reply (frame type 181): two version values and a run of 70-byte
// market records, each followed by its 70-byte trading-session group records.
// Decoding stops at the first record that does not fit in the payload; the
// markets before it stay decoded, and the reply then counts as cut.

#include <cstdint>
#include <optional>
#include <vector>

#include "VXQuotation/QuoteMarket.h"

struct MarketsReply {
    static constexpr uint32_t kHeadSize = 18;
    static constexpr uint32_t kRecordSize = 70;
    static constexpr uint32_t kMaxSessions = 4;

    struct Market {
        QuoteMarketFields fields;
        std::vector<QuoteGroupInfoPtr> groups;
    };

    int32_t version1 = 0;
    int32_t version2 = 0;
    std::vector<Market> markets;  // only markets the terminal takes (isAllowMarket)
    bool complete = false;        // every announced record was read

    // None for a payload shorter than the head.
    static std::optional<MarketsReply> parse(const uint8_t* payload, uint32_t size);

    // One group record. More than four sessions are cut to four (the record
    // has room for four); a night session sent past 2400 is brought back.
    static QuoteGroupInfoPtr parseGroup(const uint8_t* record, uint32_t index);
};
