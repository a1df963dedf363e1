#pragma once
// One user (insertor) of an account on an asset-management trade server, as
// the trader library's extension answers them: the record kept unchanged and
// its name as UTF-16.

#include <string>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiEx.h"

struct InsertorInfo {
    // The name is read from the record's name field (system code page); a
    // text that does not convert leaves it empty.
    explicit InsertorInfo(const TradeAsset::CThostFtdcInsertorField& rec);

    static constexpr size_t kMaxName = 63;
    TradeAsset::CThostFtdcInsertorField record;
    std::wstring name;
};
