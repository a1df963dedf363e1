#pragma once
// The spread order form that keeps each request it starts (after the gate let
// it through), and counts how often it set its order buttons; `send` says
// whether the request then goes to the engine.

#include <functional>
#include <vector>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "TradeUI/DlgTrade/DlgTradeArbitrage.h"

namespace ordertest {

class RecordingArbForm : public DlgSubTradeArbitrage {
public:
    using DlgSubTradeArbitrage::DlgSubTradeArbitrage;

    void enableTrade() override {
        ++enables;
        DlgSubTradeArbitrage::enableTrade();
    }

    std::vector<ArbInsertOrderInfoEx> started;
    int enables = 0;
    bool send = true;
    // Runs between the form's checks and the engine's start.
    std::function<void()> beforeSend;

protected:
    bool startArbOrder(ArbInsertOrderInfoEx& order) override {
        started.push_back(order);
        if (beforeSend) beforeSend();
        return !send || DlgSubTradeArbitrage::startArbOrder(order);
    }
};

using ArbFrame = DlgTradeArbitrageT<RecordingArbForm>;

}  // namespace ordertest
