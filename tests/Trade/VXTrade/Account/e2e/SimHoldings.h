#pragma once
// Yesterday's positions of a simulated investor: each opening trade held
// today becomes the broker's detail and adds to its position line, as the
// broker's start-up answers then report them.

#include <algorithm>

#include "tools/sim/ctp_trader/SimBroker.h"

namespace vxtest {

// One opening trade of yesterday held today: the detail and its position line.
struct Holding {
    const char* instrument;
    const char* exchange;
    char direction;  // of the opening trade
    int volume;
    double price;
    const char* tradeId;
    int multiple = 10;
    char tradeType = '0';
};

inline void hold(simctp::SimAccount& a, const Holding& h) {
    simctp::SimDetail d;
    d.instrument = h.instrument;
    d.exchange = h.exchange;
    d.openDate = "20240611";
    d.tradeId = h.tradeId;
    d.direction = h.direction;
    d.volume = h.volume;
    d.openPrice = h.price;
    d.lastSettlement = h.price;
    d.margin = h.price * h.multiple * h.volume * 0.1;
    d.tradeType = h.tradeType;
    a.details.push_back(d);
    const char side = h.direction == THOST_FTDC_D_Buy ? THOST_FTDC_PD_Long : THOST_FTDC_PD_Short;
    auto p = std::find_if(a.positions.begin(), a.positions.end(),
                          [&](const simctp::SimPosition& x) { return x.instrument == h.instrument && x.direction == side; });
    if (p == a.positions.end()) {
        simctp::SimPosition fresh;
        fresh.instrument = h.instrument;
        fresh.exchange = h.exchange;
        fresh.direction = side;
        a.positions.push_back(fresh);
        p = a.positions.end() - 1;
    }
    p->yesterday += h.volume;
    p->openCost += h.price * h.multiple * h.volume;
    p->margin += d.margin;
    p->preSettlement = h.price;
}

}  // namespace vxtest
