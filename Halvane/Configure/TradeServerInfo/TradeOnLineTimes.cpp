/*
 * Reads pairs of HHMM times into periods, with fixed day and night periods for a profile without
 * the key.
 */
#include "Halvane/Configure/TradeServerInfo/TradeOnLineTimes.h"

#include <algorithm>

#include "VXUtility/Json/Json.h"

std::vector<TradeOnLineTime> readTradeServerOnLineTimes(const JValue& profileRoot) {
    const JValue list = profileRoot.get("TradeServerOnLineTimes");
    if (!list.isValid()) return {{800, 1600}, {2000, 2700}};
    std::vector<TradeOnLineTime> out;
    if (!list.isArr()) return out;
    for (JValue item : JArr(list)) {
        const JArr pair(item);
        out.emplace_back(static_cast<uint16_t>(pair.get(0).toUInt(65535)),
                         static_cast<uint16_t>(pair.get(1).toUInt(65535)));
    }
    // Pairs compare by first, then second, so {800, 1600} precedes {2000, 2700} in whatever order
    // they were listed.
    std::sort(out.begin(), out.end());
    return out;
}
