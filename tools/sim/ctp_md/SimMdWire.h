#pragma once
// The market-data conversation between the simulated market-data library and
// its front, carried in the trader simulator's frames (SimWire.h): the library
// greets with Hello (layout kLayout, version text), the front answers Welcome,
// then the library sends Request frames (name, request id, record) and the
// front Callback frames (name, request id, last, record, error). A
// subscription request's record is its ids, each followed by a zero byte.

#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/ctp_trader/SimWire.h"

namespace simmd {

inline constexpr const char* kLayout = "md";

inline constexpr const char* kReqUserLogin = "ReqUserLogin";
inline constexpr const char* kSubscribe = "SubscribeMarketData";
inline constexpr const char* kUnsubscribe = "UnSubscribeMarketData";

inline constexpr const char* kOnRspUserLogin = "OnRspUserLogin";
inline constexpr const char* kOnRspSubMarketData = "OnRspSubMarketData";
inline constexpr const char* kOnRspUnSubMarketData = "OnRspUnSubMarketData";
inline constexpr const char* kOnRtnDepthMarketData = "OnRtnDepthMarketData";
inline constexpr const char* kOnRspError = "OnRspError";

// The ids of a subscription record; a last id without its zero byte counts.
inline std::vector<std::string> splitIds(std::string_view record) {
    std::vector<std::string> ids;
    while (!record.empty()) {
        const size_t end = record.find('\0');
        ids.emplace_back(record.substr(0, end));
        if (end == std::string_view::npos) break;
        record.remove_prefix(end + 1);
    }
    return ids;
}

}  // namespace simmd
