#pragma once
// The quote server's description of one listed option. Records are replaced,
// never edited: a newer reply marks the older record replaced, and holders
// keep reading its values.

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <string>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"

class OptionInfo {
public:
    CodeKey code;                         // the option's quote key
    double volatility = INVALID_VALUE;    // a fraction: 0.25 is 25 %
    int32_t optionUnit = 1;
    char exerciseStyle = 0;               // '0' European, '1' American, 0 not sent
    char underlyingSuffix[9] = {};        // what followed a '.' in the underlying text
    CodeKey underlyingKey;                // the underlying's trade key
    CodeKey underlyingCodeKey;            // the key of the underlying's record; empty when unknown
    int32_t optionDate = 0;

    bool isReplaced() const { return replaced_.load(std::memory_order_acquire); }
    void setReplaced() const { replaced_.store(true, std::memory_order_release); }

private:
    mutable std::atomic<bool> replaced_{false};
};
