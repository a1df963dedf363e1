#pragma once
// The current trading day (yyyymmdd) as the log file and the local store see
// it. The trade gateway's trading-day keeper installs itself as the source;
// until then the local calendar date stands in.

#include <cstdint>
#include <functional>

void setTradingDaySource(std::function<int32_t()> source);
int32_t currentTradingDay();
