#pragma once
// The values that the fixed log lines print of orders, order returns, broker
// errors and stop-profit/stop-loss watchers. The owners of those objects fill
// them (the log sits below the trade layers and sees none of their types).

#include <cstdint>
#include <string>
#include <vector>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"

// An order's parameters.
struct LogOrderParams {
    char direction = 0;   // '0' buy, '1' sell
    char offset = 0;      // '0' open, '1' close, '3' close today, '4' close yesterday
    char hedge = 0;       // '1' speculation ...
    double price = INVALID_VALUE;
    int32_t volume = 0;
    int32_t overPriceTicks = 0;
    uint8_t orderCondition = 0;  // index 0..8
    uint8_t priceType = 3;       // 3 limit price
    uint8_t closeType = 0;       // 0 today first, 1 yesterday first
    CodeKey instrument;
    // The descriptions of the attached rules in list order, then of the
    // additional rule when there is one.
    std::vector<std::wstring> ruleDescriptions;
};

// The broker's error information of a failed request.
struct LogBrokerError {
    int32_t errorId = 0;
    std::string errorMsg;  // system code page
};

// The fields of the broker's order record that the return line prints.
struct LogRtnOrder {
    std::string instrumentId;
    char direction = 0;
    char offsetFlag = 0;  // first of the combined offset flags
    char hedgeFlag = 0;   // first of the combined hedge flags
    char priceType = 0;   // '1' market price
    char submitStatus = 0;  // '4', '5', '6': insert, cancel, modify rejected
    double limitPrice = 0;
    int32_t volumeTotalOriginal = 0;
    int32_t volumeTraded = 0;
    std::string statusMsg;  // system code page
    int32_t brokerOrderSeq = 0;
};

// A stop-profit/stop-loss watcher and the entry being deleted.
struct LogSPLWatcher {
    CodeKey instrument;  // may be empty
    char posDirection = 0;
    char hedge = 0;
};
struct LogSPLEntry {
    int32_t volume = 0;
    double stopLossPrice = INVALID_VALUE;
    int32_t trailing = 0;
    double takeProfitPrice = INVALID_VALUE;
};
