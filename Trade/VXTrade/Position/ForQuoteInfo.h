#pragma once
// One request for quote of an account, from the broker's report. The account
// keeps its records ordered by request reference.

#include <memory>
#include <string>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

class ForQuoteInfo {
public:
    explicit ForQuoteInfo(const CTP_677::CThostFtdcForQuoteField& rec);

    char forQuoteRef[13] = {};
    char instrumentId[81] = {};
    char insertTime[9] = {};
    // The trade side's exchange record; empty when the catalogue has none.
    ExchangeInfoPtr exchange;
    char status = 0;
    std::wstring statusMsg;  // at most 80 characters
};
