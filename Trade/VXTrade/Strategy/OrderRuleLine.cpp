/*
 * Lays a ladder of opening orders in one queue: the entered order first, then further levels, each
 * moved by a fixed price distance and enlarged by a fixed number of lots. The price tick comes
 * from the parent's code record and the daily limits from its quote, and the lots added are
 * reported to the root at the end.
 */
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"

#include <iterator>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

OrderRuleLine::OrderRuleLine(std::wstring name, uint32_t count_, uint32_t tickStep_, uint32_t volumeStep_)
    : OrderRuleBaseType(std::move(name)), count(count_), tickStep(tickStep_), volumeStep(volumeStep_) {}

OrderRuleLine::OrderRuleLine(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue own = readOwnRuleKey(obj, "rl0");
    if (!own.isValid()) return;
    const JArr arr(own);
    // Missing elements read as 0. A count of 0 makes newOrder decline, so an incomplete array
    // leaves an inactive rule.
    const auto element = [&arr](size_t index) {
        const JValue v = arr.get(index);
        return v.isValid() ? static_cast<uint32_t>(v.toUInt(0)) : 0u;
    };
    count = element(0);
    tickStep = element(1);
    volumeStep = element(2);
}

OrderRuleLine::OrderRuleLine(const OrderRuleLine& source, CloneOf from)
    : OrderRuleBaseType(from), count(source.count), tickStep(source.tickStep), volumeStep(source.volumeStep) {}

void OrderRuleLine::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    JArrMut arr = obj.addArr("rl0");
    arr.addUInt(count);
    arr.addUInt(tickStep);
    arr.addUInt(volumeStep);
}

void OrderRuleLine::getDescribe(std::wstring& text) const {
    fmt::format_to(std::back_inserter(text), L"{} 下单{}笔 间隔{}价位 增加{}手", getName(), count, tickStep, volumeStep);
}

OrderRuleRef OrderRuleLine::clone() const {
    return std::shared_ptr<OrderRuleLine>(new OrderRuleLine(*this, CloneOf{*this}));
}

std::shared_ptr<SmartOrderBase> OrderRuleLine::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                        InsertOrderInfo& info, bool& error, const OrderRuleRef& self) {
    (void)self;
    if (!parent) {
        VX_ASSERT_FAIL();
        // Only a missing parent counts as failure; the other early returns leave the flag alone,
        // so the next rule is asked.
        error = true;
        return nullptr;
    }
    if (info.offsetFlag != '0' || count == 0) return nullptr;
    const CodeInfoBasePtr record = parent->getCodeInfoBase();
    if (!record) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    double step = 0;
    // Buys step down and sells step up, so each level is less likely to fill at once than the one
    // before.
    if (info.direction == '0') step = -static_cast<double>(tickStep);
    else if (info.direction == '1') step = static_cast<double>(tickStep);
    else {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto queue = std::make_shared<OrderedQueueSmartOrders>(parent);
    queue->addOrder(std::make_shared<OneChildSmartOrderEx>(info, queue));
    // Without a quote the ladder is laid without the limit checks.
    const QuoteDataPtr quote = TradeQuotes::find(parent->getTradeCodeKey());
    // For a buy at 100 with 1 lot, tick 0.2, tickStep 5, volumeStep 2 and count 3, move is -1: the
    // levels are 99 with 3 lots, 98 with 5 and 97 with 7, and added ends at 15.
    const double move = step * record->priceTick;
    double price = info.price;
    int32_t volume = info.volume;
    int32_t added = 0;
    for (uint32_t k = 0; k < count; ++k) {
        price += move;
        volume += static_cast<int32_t>(volumeStep);
        // Only the limit the ladder moves towards is tested, and a level exactly at the limit is
        // still laid. With tickStep 0 neither test applies.
        if (quote && move > 0 && isValidNumber(quote->upperLimitPrice) && price > quote->upperLimitPrice) {
            parent->logErrorText(kLogGenLine,
                                 fmt::format(L"排队价格:{:f} 大于 涨停价:{:f}", price, quote->upperLimitPrice));
            // Later levels would lie even further out, so the ladder ends here and keeps those
            // already queued.
            break;
        }
        if (quote && move < 0 && isValidNumber(quote->lowerLimitPrice) && price < quote->lowerLimitPrice) {
            parent->logErrorText(kLogGenLine,
                                 fmt::format(L"排队价格:{:f} 小于 跌停价:{:f}", price, quote->lowerLimitPrice));
            break;
        }
        InsertOrderInfo level = info;
        level.price = price;
        level.volume = volume;
        queue->addOrder(std::make_shared<OneChildSmartOrderEx>(level, queue));
        added += volume;
    }
    // A ladder cut short by a limit still counts as success, even if only the entered order is in
    // it.
    error = false;
    // The entered order's own lots are not part of added, so the root's total grows only by the
    // extra levels.
    if (const std::shared_ptr<RootSmartOrderBase> root = parent->getRootRef()) root->addTotalVolume(added);
    else VXLOG_WARN("root order is null");
    return queue;
}
