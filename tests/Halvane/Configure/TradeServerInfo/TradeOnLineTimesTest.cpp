/*
 * Checks how the online times of the trade servers are read from JSON into ordered pairs of start
 * and end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Halvane/Configure/TradeServerInfo/TradeOnLineTimes.h"
#include "VXUtility/Json/Json.h"

TEST(TradeOnLineTimes, PairsFromTheProfile) {
    using V = std::vector<TradeOnLineTime>;
    // Only a missing entry brings the default pairs; an empty array or another type gives none. A
    // start without an end, [800], runs to 65535, and pairs with equal starts are ordered by their
    // ends.
    const std::pair<const char*, V> cases[] = {
        {R"({})", {{800, 1600}, {2000, 2700}}},
        {R"({"TradeServerOnLineTimes":[[2000,2700],[800]]})", {{800, 65535}, {2000, 2700}}},
        {R"({"TradeServerOnLineTimes":[]})", {}},
        {R"({"TradeServerOnLineTimes":5})", {}},
        {R"({"TradeServerOnLineTimes":[[900,1130],[900,1000]]})", {{900, 1000}, {900, 1130}}},
    };
    for (const auto& [json, want] : cases) {
        JDoc doc(json, std::strlen(json));
        EXPECT_EQ(readTradeServerOnLineTimes(doc.root()), want) << json;
    }
}
