#pragma once
// One entry of a stop-profit/stop-loss watcher: a volume of the position and
// the two lines that protect it, priced from the stop parameters of the order
// whose fill it came from. The lines are not armed here; the watcher arms
// them once quote triggers join it.
//
// Held by shared pointer; read and changed under the owning watcher's lock.

#include <cstdint>
#include <memory>

#include "Include/VXBase.h"

struct OrderSPLInfo;

struct StopProfitLossInfo {
    // An entry for a fill of `volume` at `fillPrice` on a position of
    // `direction`, with the instrument's price tick.
    StopProfitLossInfo(const OrderSPLInfo& params, char direction, uint32_t volume, double fillPrice, double tick);

    uint32_t volume = 0;
    uint32_t tradingDay = 0;  // yyyymmdd the entry was added for; 0 once stored and read back
    double fillPrice = INVALID_VALUE;
    double stopProfitPrice = INVALID_VALUE;  // INVALID_VALUE: no stop-profit line
    double stopLossPrice = INVALID_VALUE;    // INVALID_VALUE: no stop-loss line
};

using StopProfitLossInfoRef = std::shared_ptr<StopProfitLossInfo>;
