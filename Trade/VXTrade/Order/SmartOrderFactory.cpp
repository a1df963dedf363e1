#include "Trade/VXTrade/Order/SmartOrderFactory.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Order/PursueFinalOrder.h"
#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Order/TransMonthOrders.h"
#include "VXUtility/Json/Json.h"

uint16_t readSmartOrderType(const JValue& obj) {
    const JValue code = obj.get("o0");
    return code.isUInt() ? static_cast<uint16_t>(code.toUInt() & 0xFFFF) : 0;
}

namespace {

// A grid works only with its rule from the root's package; a row without
// one is refused here rather than rebuilt as a grid that cannot go on.
template <class G>
SmartOrderRef makeGrid(const SmartOrderRef& parent, const JValue& obj) {
    auto grid = std::make_shared<G>(parent, obj);
    if (grid->getRule()) return grid;
    grid->release();
    return nullptr;
}

}  // namespace

SmartOrderRef _newSmartOrder(AccSmartOrderBase& root, const SmartOrderRef& parent, const JValue& obj) {
    switch (readSmartOrderType(obj)) {
    case PlainFinalOrder::kType: return std::make_shared<PlainFinalOrder>(&root, parent, obj);
    case OrderedQueueSmartOrders::kType: return std::make_shared<OrderedQueueSmartOrders>(parent, obj);
    case OneChildSmartOrderEx::kType: return std::make_shared<OneChildSmartOrderEx>(parent, obj);
    case SplitOrderedOrders::kType: return std::make_shared<SplitOrderedOrders>(parent, obj);
    case OneChildSmartOrderFull::kType: return std::make_shared<OneChildSmartOrderFull>(parent, obj);
    case SplitAllTradedOrders::kType: return std::make_shared<SplitAllTradedOrders>(parent, obj);
    case PursueFinalOrder::kType: return std::make_shared<PursueFinalOrder>(&root, parent, obj);
    case CloseSmartOrders::kType: return std::make_shared<CloseSmartOrders>(parent, obj);
    case SubCloseSmartOrderEx::kType: return std::make_shared<SubCloseSmartOrderEx>(parent, obj);
    case AutoCancelSubCloseSmartOrderEx::kType: return std::make_shared<AutoCancelSubCloseSmartOrderEx>(parent, obj);
    case CloseSmartOrdersEx::kType: return std::make_shared<CloseSmartOrdersEx>(parent, obj);
    case ReverseOrderCloseFirst::kType: return std::make_shared<ReverseOrderCloseFirst>(parent, obj);
    case ReverseOrderOpenFirst::kType: return std::make_shared<ReverseOrderOpenFirst>(parent, obj);
    case GridStrategyOrder_Part::kType: return makeGrid<GridStrategyOrder_Part>(parent, obj);
    case GridStrategyOrder_All::kType: return makeGrid<GridStrategyOrder_All>(parent, obj);
    case SubGridStrategyOrder_Part::kType: return std::make_shared<SubGridStrategyOrder_Part>(parent, obj);
    case SubGridStrategyOrder_All::kType: return std::make_shared<SubGridStrategyOrder_All>(parent, obj);
    case ArbLegSmartOrdersPriority::kType: return std::make_shared<ArbLegSmartOrdersPriority>(parent, obj);
    case TransMonthOrderSameTime::kType: return std::make_shared<TransMonthOrderSameTime>(parent, obj);
    case TransMonthOrderCloseFirst::kType: return std::make_shared<TransMonthOrderCloseFirst>(parent, obj);
    default: VX_ASSERT_FAIL(); return nullptr;
    }
}

SmartOrderRef newSmartOrder(AccSmartOrderBase& root, const SmartOrderRef& parent, const JValue& obj) {
    if (!parent) VX_ASSERT_FAIL();
    SmartOrderRef node = _newSmartOrder(root, parent, obj);
    if (!node) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (node->isFinalOrder()) {
        const std::shared_ptr<AccountBase> acc = root.getAccRef();
        if (!acc) {
            VX_ASSERT_FAIL();
            return node;
        }
        acc->readdFinalOrder(std::static_pointer_cast<FinalOrderBase>(node));
    }
    return node;
}

namespace {

// How many levels a tree below its root may have at most: the loaders
// recurse once per level, so a corrupt row must not take the stack.
constexpr int kMaxNesting = 32;

// The depth of the saved tree below `obj` ("pso0" and "obs0" children), or
// more than `limit` once it is deeper than that.
int treeDepth(const JValue& obj, int limit) {
    if (limit < 0) return 1;
    int deepest = 0;
    if (const JValue child = obj.get("pso0"); child.isObj()) deepest = 1 + treeDepth(child, limit - 1);
    if (const JValue children = obj.get("obs0"); children.isArr()) {
        for (const JValue child : JArr(children)) {
            if (deepest > limit) break;
            if (child.isObj()) deepest = std::max(deepest, 1 + treeDepth(child, limit - 1));
        }
    }
    return deepest;
}

template <class T>
std::shared_ptr<RootSmartOrderBase> makeOrderRef(const JValue& obj) {
    auto root = std::make_shared<T>(obj);
    {
        // Each final order is filed in its account as it is rebuilt: a report
        // routed to one meanwhile waits here for the whole tree (a grid order
        // ended half-built got its final order after its release, and the two
        // held each other for ever).
        std::unique_lock lock(root->rootLock());
        // What the children could not rebuild is left out; each failure wrote its record.
        root->loadOrder(*root, obj);
    }
    return std::shared_ptr<RootSmartOrderBase>(root, static_cast<RootSmartOrderBase*>(root.get()));
}

}  // namespace

std::shared_ptr<RootSmartOrderBase> loadOrder(const JValue& obj) {
    // Refused whole, with one record, as a row of an unknown type is.
    if (treeDepth(obj, kMaxNesting) > kMaxNesting) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    switch (readSmartOrderType(obj)) {
    case AccSmartOrder::kType: return makeOrderRef<AccSmartOrder>(obj);
    case TransMonthAccSmartOrder::kType: return makeOrderRef<TransMonthAccSmartOrder>(obj);
    case RCArbSmartOrder::kType: return makeOrderRef<RCArbSmartOrder>(obj);
    default: VX_ASSERT_FAIL(); return nullptr;
    }
}
