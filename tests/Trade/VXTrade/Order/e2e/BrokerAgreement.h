#pragma once
// What the safety schedules ask of an account at rest: it agrees with the
// simulated broker. Each function returns the first difference as text, empty
// when there is none, so that a schedule that never comes to rest says why.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "e2e/SimOrderSupport.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/TradeType.h"

namespace vxtest {

// The exchange order keys a final order has had: its earlier ones and its own.
inline std::vector<int32_t> orderKeysOf(const FinalOrderBase& f) {
    std::vector<int32_t> keys = f.getEarlierOrderIDs();
    keys.push_back(f.getOrderKey());
    std::erase(keys, 0);
    return keys;
}

// A broker's order status that keeps the order in the book (unknown included).
inline bool inBrokerBook(char status) {
    return status == THOST_FTDC_OST_PartTradedQueueing || status == THOST_FTDC_OST_NoTradeQueueing ||
           status == THOST_FTDC_OST_Unknown;
}

// A final order that sent its request but was neither linked to its exchange
// order nor ended.
template <class Finals>
std::string unlinkedFinal(const Finals& finals, int32_t rootId) {
    for (const auto& f : finals)
        if (f->getRequestID() != 0 && f->getOrderKey() == 0 && !f->isEnd_s())
            return fmt::format("final {} of root {} sent request {} and has no order key", f->getID(), rootId,
                               f->getRequestID());
    return {};
}

// Every broker order of the investor is ours (by the exchange's id) with its
// traded volume and book state, or out of the book and untraded.
template <class BrokerOrders>
std::string bookDisagreement(const BrokerOrders& orders, std::string_view investor,
                             const std::map<std::string, std::shared_ptr<OrderInfo>>& ours) {
    for (const auto& o : orders) {
        if (investor != o.InvestorID) continue;
        const auto it = ours.find(o.OrderSysID);
        if (it == ours.end()) {
            if (inBrokerBook(o.OrderStatus) || o.VolumeTraded > 0)
                return fmt::format("broker order {} (status {}, traded {}) is none of ours", o.OrderSysID,
                                   o.OrderStatus, o.VolumeTraded);
            continue;
        }
        const OrderInfo& rec = *it->second;
        if (rec.tradedVolume != o.VolumeTraded || isOrderInBook(rec.status) != inBrokerBook(o.OrderStatus))
            return fmt::format("broker order {} status {} traded {}, ours status {} traded {}", o.OrderSysID,
                               o.OrderStatus, o.VolumeTraded, static_cast<int>(rec.status), rec.tradedVolume);
    }
    return {};
}

}  // namespace vxtest
