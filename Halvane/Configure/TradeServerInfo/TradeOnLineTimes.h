#pragma once
// The trade servers' on-line periods of the edition profile,
// "TradeServerOnLineTimes": pairs of HHMM times (from, to).

#include <cstdint>
#include <utility>
#include <vector>

class JValue;

using TradeOnLineTime = std::pair<uint16_t, uint16_t>;

// From the profile's root object: a present key gives its pairs alone (an item
// missing or not an unsigned integer reads 65535 with an "assert" record; a
// value that is not an array gives no pairs), sorted by start, then end. An
// absent key gives (800, 1600), (2000, 2700).
std::vector<TradeOnLineTime> readTradeServerOnLineTimes(const JValue& profileRoot);
