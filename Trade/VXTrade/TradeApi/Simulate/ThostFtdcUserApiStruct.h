#pragma once
// Records of the older v6.3.15 trader library (namespace CTP_Sim): the shared
// records, and the records v6.7.7 later widened in their narrow form.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcSharedStruct.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcWidenedStruct.h"

namespace CTP_Sim {

using namespace CTP_Shared;

#define CTP_SIM_RECORD(Name)                                                              \
    struct CThostFtdc##Name##Field {                                                      \
        CTP_FIELDS_##Name(CTP_FIELD_DECL, CTP_FIELD_NARROW, CTP_FIELD_NONE)                \
    };
CTP_WIDENED_RECORDS(CTP_SIM_RECORD)
#undef CTP_SIM_RECORD

}  // namespace CTP_Sim
