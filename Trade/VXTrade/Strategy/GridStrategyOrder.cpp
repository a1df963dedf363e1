/*
 * Runs a grid strategy as a parent order that answers the fills of its children with new orders.
 * GridStrategyOrder_Part follows each trade with an order of that trade's volume, while
 * GridStrategyOrder_All waits until a whole layer is traded and then lays one order per price
 * level. The base class holds what they share: the price tick, the ids of cancelled orders, the
 * choice of base price and the test for the grid's end. genOrderEx_rw has to run first on a new
 * grid, since it stores the tick from which later prices are stepped. Remaining loops count down
 * in unsigned arithmetic, and a rule with 0 loops runs without end.
 */
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// The largest uint32_t: the upper bound for counts read from JSON, and the value an unsigned 0
// wraps to when decremented.
constexpr uint32_t kNoLoops = 4294967295u;

// A restored grid takes its rule from the root's package, not from its own JSON, so the root must
// have its package before its children are loaded.
std::shared_ptr<const GridStrategyRule> gridRuleOfRoot(const std::shared_ptr<SmartOrderBase>& parent) {
    const std::shared_ptr<RootSmartOrderBase> root = parent ? parent->getRootRef() : nullptr;
    if (!root) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto rule = root->getRulePackage().getFirstRule<GridStrategyRule>();
    if (!rule) VX_ASSERT_FAIL();
    return rule;
}

// A missing root also yields kNew; found is what lets a caller tell the two apart.
uint8_t rootActionOf(const SmartOrderBase& node, bool& found) {
    const std::shared_ptr<RootSmartOrderBase> root = node.getRootRef();
    found = root != nullptr;
    return root ? root->getRootAction() : RootSmartOrderBase::kNew;
}

}  // namespace

// ---- SubGridStrategyOrder_Part ----

SubGridStrategyOrder_Part::SubGridStrategyOrder_Part(const InsertOrderInfo& info,
                                                     const std::shared_ptr<SmartOrderBase>& parent, uint32_t loop)
    : SubGridStrategyOrderBase(info, parent), m_loop(loop) {}

SubGridStrategyOrder_Part::SubGridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : SubGridStrategyOrderBase(parent, obj) {
    const JValue c = obj.get("c");
    // A missing or malformed count becomes 0, which makes a one-way closing order the last of its
    // grid.
    m_loop = c.isUInt() ? static_cast<uint32_t>(c.toUInt()) : 0;
}

void SubGridStrategyOrder_Part::save_rr(JObjMut& obj) const {
    SubGridStrategyOrderBase::save_rr(obj);
    obj.addUInt("c", m_loop);
}

bool SubGridStrategyOrder_Part::isLastOrder_s() const {
    const InsertOrderInfo& own = getInsertOrderInfo();
    // An opening order is never the last, because its fill still needs a close.
    if (own.offsetFlag == '0') return false;
    const auto* grid = dynamic_cast<const GridStrategyOrderBase*>(getParent().get());
    if (!grid) {
        VX_ASSERT_FAIL();
        return false;
    }
    const auto& rule = grid->getRule();
    if (!rule) return false;
    if (!rule->twoWay) return m_loop == 0;
    // A two-way grid ends on the close that trades in the user's direction. With one loop and a
    // user who buys: open buy (loop 1), close sell (0), open sell (0), close buy (0). The sell
    // close also has loop 0, so the direction is needed to tell it from the last order.
    return m_loop == 0 && own.direction == grid->getInsertOrderInfo().direction;
}

// ---- GridStrategyOrderBase ----

GridStrategyOrderBase::GridStrategyOrderBase(const std::shared_ptr<SmartOrderBase>& parent,
                                             std::shared_ptr<const GridStrategyRule> rule)
    : SmartOrdersBase(parent), m_rule(std::move(rule)) {
    // A missing rule is recorded but tolerated: the loop counts below then treat it as 0 loops.
    if (!m_rule) VX_ASSERT_FAIL();
}

GridStrategyOrderBase::GridStrategyOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : SmartOrdersBase(parent, obj), m_rule(gridRuleOfRoot(parent)) {
    const JValue tick = obj.get("gos1");
    // Only a JSON real is accepted; anything else leaves the tick at 0.
    m_tick = tick.isReal() ? tick.toDouble(0) : 0;
    if (const JValue ids = obj.get("gos0"); ids.isArr()) {
        for (const JValue id : JArr(ids)) {
            // 0x7FFFFFFF is the largest int32_t, so the cast cannot overflow. A bad entry is kept
            // as 0 instead of being dropped, so the list stays non-empty and the grid still counts
            // as stopped.
            if (id.isUInt() && id.toUInt() <= 0x7FFFFFFF) {
                m_cancelled.push_back(static_cast<int32_t>(id.toUInt()));
            } else {
                VX_ASSERT_FAIL();
                m_cancelled.push_back(0);
            }
        }
    }
    // Only a grid order that ended cancelled leaves an id here, and such an
    // order stopped the root: a reloaded grid keeps that decision.
    m_stoppedRoot = !m_cancelled.empty();
}

// m_stoppedRoot has no field of its own; the loading constructor derives it from whether gos0
// holds any ids.
void GridStrategyOrderBase::save_rr(JObjMut& obj) const {
    SmartOrdersBase::save_rr(obj);
    obj.addDouble("gos1", m_tick);
    JArrMut ids = obj.addArr("gos0");
    for (const int32_t id : m_cancelled) ids.addInt(id);
}

// Three loops done read "3/5" when the rule has 5 loops and "3/连续" when it has 0. The shared
// string is passed along with its raw pointer so that the text outlives this call.
const wchar_t* GridStrategyOrderBase::getText(int field, ItemTextColor& cell) const {
    if (field != 8115) return SmartOrdersBase::getText(field, cell);
    const uint32_t loops = m_rule ? m_rule->loops : 0;
    auto text = std::make_shared<std::wstring>(loops == 0 ? fmt::format(L"{}/连续", getLoopsDone_s())
                                                          : fmt::format(L"{}/{}", getLoopsDone_s(), loops));
    return cell.set(FieldValue::ofWText(text->c_str(), text));
}

void GridStrategyOrderBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    // A cancel counts only if it concerns the order the final node currently holds. It is noted
    // before the base class acts, so whatever runs from there already sees the id.
    if (report.isCanceled() && report.orderKey == final.getOrderKey()) m_cancelled.push_back(report.orderKey);
    SmartOrdersBase::onRtnOrder_rw(child, final, report);
}

// Returns true once the whole grid has ended, false while any child is still open.
bool GridStrategyOrderBase::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    (void)errorId;
    (void)errorText;
    // Read before the child's flags are merged in, so it tells only of errors the grid had
    // earlier.
    const uint16_t hadError = getFlags() & kError;
    if (const uint16_t bad = child.getFlags() & (kError | kCancelled)) {
        setFlags(bad);
        // The root action stays as it is: the grid remembers it stopped the
        // strategy, so that a fill racing the cancels brings no follow-up.
        m_stoppedRoot = true;
        stopRootOrderUnsafe();
    }
    if (!childrenEnded_s()) return false;
    setFlags(kFinished);
    // Even one cancelled order makes the grid finish with an error. The completeness check applies
    // only when neither a cancel nor an earlier error explains the end.
    if (!m_cancelled.empty()) setFlags(kError);
    else if (!hadError && !isCompleted_s()) VX_ASSERT_FAIL();
    copyChildStatus(child);
    // Stays true for an empty list, which is what GridStrategyOrder_Part leaves after erasing its
    // last child.
    bool allTraded = true;
    for (const SmartOrderRef& one : getOrders().orders()) {
        if (!one) continue;
        if (!one->isEnd_s()) return false;
        if (!(one->getFlags() & kAllTraded)) allTraded = false;
    }
    setFlags(static_cast<uint16_t>(kFinished | (allTraded ? kAllTraded : 0)));
    return true;
}

bool GridStrategyOrderBase::childrenEnded_s() const {
    for (const SmartOrderRef& one : getOrders().orders()) {
        if (!one) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!one->isEnd_s()) return false;
    }
    // Does not affect the result. It only records an end that nothing explains: the grid still
    // waits for a trigger, or it has neither an error, a cancel nor enough loops done. With 0
    // loops the count is always enough.
    const uint16_t flags = getFlags();
    const uint32_t loops = m_rule ? m_rule->loops : 0;
    const bool explained = !(flags & kWaitTrigger) && ((flags & (kError | kCancelled)) || getLoopsDone_s() >= loops);
    if (!explained) VX_ASSERT_FAIL();
    return true;
}

// Both kinds of grid override this; a call that reaches the base version is recorded.
bool GridStrategyOrderBase::isCompleted_s() const {
    VX_ASSERT_FAIL();
    return true;
}

// Stops at the first empty slot, by which time the children before it have already been changed.
void GridStrategyOrderBase::closeAll_rw(bool closeFlag, uint32_t logType) {
    for (const SmartOrderRef& one : getOrders().orders()) {
        if (!one) {
            VX_ASSERT_FAIL();
            logErrorText(kLogStrategy, L"未知错误3");
            return;
        }
        one->changeOrderToClose_rw(closeFlag, logType);
    }
}

bool GridStrategyOrderBase::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) {
    const CodeInfoPtr record = getCodeInfo();
    if (!record) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Kept for the life of the grid: each follow-up price is stepped by this tick, and save_rr
    // stores it for a restart.
    m_tick = record->priceTick;
    if (!isUsableGridTick(m_tick)) {
        VX_ASSERT_FAIL();
        return false;
    }
    const SmartOrderBasesReader children = getOrders();
    // The derived class must have added its first child before calling this. Another number of
    // children is recorded, but the first one is still used.
    if (children.size() != 1) VX_ASSERT_FAIL();
    const SmartOrderRef first = children.at(0);
    if (!first) {
        VX_ASSERT_FAIL();
        return false;
    }
    return first->genOrderEx_rw(accNode, package, ruleIndex);
}

// Logs a missing order itself, so callers only need to return on null.
std::shared_ptr<OrderInfo> GridStrategyOrderBase::orderOfTrade(const TradedInfo& trade) const {
    std::shared_ptr<OrderInfo> order = trade.getOrderInfo();
    if (!order) {
        VX_ASSERT_FAIL();
        logErrorText(kLogStrategy, fmt::format(L"没有找到委托信息：{}", trade.orderKey));
    }
    return order;
}

// Picks the price from which the next order is stepped: for an order at 100 filled at 99,
// kOrderPrice gives 100 and kTradePrice 99. On nullopt, failure says why, which lets the caller
// treat a price not yet known differently from a lasting error.
std::optional<double> GridStrategyOrderBase::basePrice(const TradedInfo& trade, const OrderInfo& order,
                                                       PriceFailure& failure) const {
    failure = PriceFailure::None;
    const uint8_t type = m_rule ? m_rule->basePriceType : GridStrategyRule::kOrderPrice;
    double price = 0;
    switch (type) {
    case GridStrategyRule::kOrderPrice:
        // A market order has no price of its own to step from.
        if (order.priceType == PriceType::Market) {
            if (order.limitPrice != 0) VX_ASSERT_FAIL();
            logErrorText(kLogStrategy, L"获取触发价格失败：市价单");
            failure = PriceFailure::MarketOrder;
            return std::nullopt;
        }
        price = order.getPrice();
        break;
    case GridStrategyRule::kTradePrice:
        if (!trade.isPriceReady()) {
            logErrorText(kLogStrategy, L"获取触发价格失败：nullopt");
            failure = PriceFailure::NoTradePrice;
            return std::nullopt;
        }
        price = trade.getTradePrice().first;
        break;
    default:
        VX_ASSERT_FAIL();
        logErrorText(kLogStrategy, fmt::format(L"未知的触发价格：{}", type));
        failure = PriceFailure::UnknownType;
        return std::nullopt;
    }
    if (!isValidSPLPrice(price)) {
        logErrorText(kLogStrategy, fmt::format(L"获取触发价格失败：{:f}", price));
        failure = PriceFailure::Invalid;
        return std::nullopt;
    }
    return price;
}

// Follow-ups are built from the rules behind the grid rule, as starting at the grid rule itself
// would nest another grid. A grid rule at index 1 gives 2. The package pointer refers into the
// root and is valid only while the root lives.
std::optional<size_t> GridStrategyOrderBase::ruleIndexAfterGrid(const RulePackage*& package) const {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    package = &root->getRulePackage();
    const int at = package->getRuleIndex(GridStrategyRule::kType);
    if (at < 0) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    return static_cast<size_t>(at) + 1;
}

AccSmartOrderBase* GridStrategyOrderBase::ownerOf(FinalOrderBase& final) {
    AccSmartOrderBase* owner = final.getOwner();
    if (!owner) VX_ASSERT_FAIL();
    return owner;
}

// ---- GridStrategyOrder_Part ----

GridStrategyOrder_Part::GridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent,
                                               std::shared_ptr<const GridStrategyRule> rule)
    : GridStrategyOrderBase(parent, std::move(rule)), m_remaining(getRule() ? getRule()->loops : 0) {}

// Until gsp0 is read, the count is the largest possible, so the next child to end lowers it to its
// own loop through the min in onSubOrderFinished_rw.
GridStrategyOrder_Part::GridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : GridStrategyOrderBase(parent, obj), m_remaining(kNoLoops) {
    const JValue gsp0 = obj.get("gsp0");
    const JValue first = gsp0.isArr() ? JArr(gsp0).get(0) : JValue();
    if (first.isUInt() && first.toUInt() <= kNoLoops) m_remaining = static_cast<uint32_t>(first.toUInt());
    else VX_ASSERT_FAIL();
}

void GridStrategyOrder_Part::save_rr(JObjMut& obj) const {
    GridStrategyOrderBase::save_rr(obj);
    obj.addArr("gsp0").addUInt(m_remaining);
}

bool GridStrategyOrder_Part::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) {
    // Added first, because the base version looks for this child in the list. It carries the full
    // loop count; the follow-ups inherit and reduce it.
    addOrder(std::make_shared<SubGridStrategyOrder_Part>(getInsertOrderInfo(), shared_from_this(),
                                                         getRule() ? getRule()->loops : 0));
    return GridStrategyOrderBase::genOrderEx_rw(accNode, package, ruleIndex);
}

// With 5 loops and 3 remaining, 2 are done.
uint32_t GridStrategyOrder_Part::getLoopsDone_s() const { return (getRule() ? getRule()->loops : 0) - m_remaining; }

bool GridStrategyOrder_Part::isCompleted_s() const {
    // True for an empty list; otherwise each child must be a last order that has ended.
    for (const SmartOrderRef& one : getOrders().orders()) {
        const auto* order = dynamic_cast<const SubGridStrategyOrder_Part*>(one.get());
        if (!order || !order->isLastOrder_s() || !order->isEnd_s()) return false;
    }
    return true;
}

void GridStrategyOrder_Part::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    _onRtnTrade_rw(child, final, trade);
    // Set whatever the handler decided, even if it returned early without laying a follow-up.
    setFlags(kTraded);
}

void GridStrategyOrder_Part::_onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    const auto* filled = dynamic_cast<const SubGridStrategyOrder_Part*>(&child);
    if (!filled) {
        VX_ASSERT_FAIL();
        return;
    }
    // The last close ends its chain, and a grid that has stopped its root answers no late fill.
    if (filled->isLastOrder_s() || hasStoppedRoot()) return;
    bool found = false;
    const uint8_t action = rootActionOf(*this, found);
    if (!found || (action != RootSmartOrderBase::kRunning && action != RootSmartOrderBase::kPaused)) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::shared_ptr<OrderInfo> order = orderOfTrade(trade);
    // Without a known trade price no follow-up is laid for this call.
    if (!order || !trade.isPriceReady()) return;

    InsertOrderInfo next = final.getInsertOrderInfo();
    uint32_t loop = filled->getLoop();
    if (static_cast<uint32_t>(next.volume) < static_cast<uint32_t>(trade.volume)) VX_ASSERT_FAIL();
    if (!adjustOrderInfo_rw(next, trade, *order, loop)) {
        setFlags(kError);
        return;
    }
    next.priceType = PriceType::Limit;
    // Each trade gets a follow-up of its own size: an order for 10 lots filled as 3 and then 7
    // leads to two orders, for 3 and 7 lots.
    next.volume = trade.volume;

    const RulePackage* package = nullptr;
    const std::optional<size_t> index = ruleIndexAfterGrid(package);
    AccSmartOrderBase* owner = ownerOf(final);
    if (!index || !owner) return;
    auto followUp = std::make_shared<SubGridStrategyOrder_Part>(next, shared_from_this(), loop);
    // The chain is built before the follow-up joins the list, so one that fails is released
    // without ever counting as a child.
    if (!followUp->genOrderEx_rw(*owner, *package, *index)) {
        VX_ASSERT_FAIL();
        followUp->release();
        return;
    }
    addOrder(followUp);
    // Under a paused root it waits: the resume sends what was never sent.
    if (action == RootSmartOrderBase::kRunning) followUp->doOrder_rw(kLogGridStrategy);
}

// Turns the filled order's data into that of its follow-up, changing info and loop in place. On
// false no order may be laid, and the caller flags the grid with an error.
bool GridStrategyOrder_Part::adjustOrderInfo_rw(InsertOrderInfo& info, const TradedInfo& trade,
                                                const OrderInfo& order, uint32_t& loop) {
    const std::shared_ptr<const GridStrategyRule>& rule = getRule();
    if (!rule || !isUsableGridTick(getPriceTick())) {
        VX_ASSERT_FAIL();
        return false;
    }
    PriceFailure failure = PriceFailure::None;
    const std::optional<double> base = basePrice(trade, order, failure);
    if (!base) return false;
    if (order.direction != info.direction) VX_ASSERT_FAIL();
    // The stepped values go into separate variables because the last branch, a two-way close,
    // needs the base price and the unchanged direction instead.
    double stepped = 0;
    char steppedDirection = info.direction;
    rule->stepPrice(info.direction, *base, getPriceTick(), stepped, steppedDirection);
    const bool opening = trade.offsetFlag == '0';
    if (opening && info.offsetFlag != '0') VX_ASSERT_FAIL();
    if (!opening && info.offsetFlag == '0') VX_ASSERT_FAIL();

    // A one-way grid alternates between opening and closing. With 2 loops the counts run: open 2,
    // close 1, open 1, close 0, and that close is the last.
    if (!rule->twoWay) {
        if (!opening && loop == 0) {
            VX_ASSERT_FAIL();
            return false;
        }
        info.price = stepped;
        info.direction = steppedDirection;
        info.offsetFlag = opening ? '1' : '0';
        // An opening fill starts the loop its close will end; unchecked, so
        // a grid without end wraps to the largest count.
        if (opening) --loop;
        return true;
    }
    const char userDirection = getInsertOrderInfo().direction;
    if (opening) {
        info.price = stepped;
        info.direction = steppedDirection;
        info.offsetFlag = '1';
        // Only openings in the user's direction use up a loop, so a two-way loop covers a round on
        // both sides.
        if (order.direction == userDirection) {
            if (loop == 0) VX_ASSERT_FAIL();
            --loop;
        }
        return true;
    }
    if (order.direction == userDirection && loop == 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Where it just closed, the grid opens the other side.
    info.price = *base;
    // The direction stays that of the close: a sell that closed a long is followed by a sell that
    // opens a short at the base price.
    info.offsetFlag = '0';
    return true;
}

bool GridStrategyOrder_Part::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    // Chains from partial fills can end in any order; the minimum keeps a late child with a higher
    // loop from raising the remaining count again.
    if (const auto* order = dynamic_cast<const SubGridStrategyOrder_Part*>(&child))
        m_remaining = std::min(m_remaining, order->getLoop());
    // The list held the last owner but the caller's own reference.
    const SmartOrderRef keep = child.shared_from_this();
    child.release();
    // Erased before the base version runs, so its tests for the grid's end look only at the
    // children still left.
    erase(child);
    return GridStrategyOrderBase::onSubOrderFinished_rw(child, errorId, errorText);
}

// ---- GridStrategyOrder_All ----

GridStrategyOrder_All::GridStrategyOrder_All(const std::shared_ptr<SmartOrderBase>& parent,
                                             std::shared_ptr<const GridStrategyRule> rule)
    : GridStrategyOrderBase(parent, std::move(rule)), m_remaining(getRule() ? getRule()->loops : 0) {}

GridStrategyOrder_All::GridStrategyOrder_All(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : GridStrategyOrderBase(parent, obj) {
    // A missing, malformed or too large number reads as 0. Together, goa1 and goa0 let a
    // half-traded layer go on after a restart.
    const auto readU32 = [](const JValue& v) {
        return v.isUInt() && v.toUInt() <= kNoLoops ? static_cast<uint32_t>(v.toUInt()) : 0u;
    };
    m_layerTraded = readU32(obj.get("goa1"));
    m_remaining = readU32(obj.get("c"));
    if (const JValue levels = obj.get("goa0"); levels.isArr()) {
        for (const JValue level : JArr(levels)) {
            const double price = level.get("p").toDouble().value_or(0);
            // A repeated price keeps its first level.
            const bool seen = std::any_of(m_levels.begin(), m_levels.end(),
                                          [price](const PriceLevel& l) { return l.price == price; });
            // Checked beforehand because addToLevel would add the volumes of a repeated price
            // together.
            if (!seen) addToLevel(price, readU32(level.get("v")));
        }
    }
}

void GridStrategyOrder_All::save_rr(JObjMut& obj) const {
    GridStrategyOrderBase::save_rr(obj);
    obj.addUInt("c", m_remaining);
    obj.addUInt("goa1", m_layerTraded);
    JArrMut levels = obj.addArr("goa0");
    for (const PriceLevel& level : m_levels) {
        JObjMut one = levels.addObj();
        one.addUInt("v", level.volume);
        one.addDouble("p", level.price);
    }
}

bool GridStrategyOrder_All::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) {
    // The first layer is a single order for the grid's full volume; later layers split by price
    // level.
    addOrder(std::make_shared<SubGridStrategyOrder_All>(getInsertOrderInfo(), shared_from_this()));
    return GridStrategyOrderBase::genOrderEx_rw(accNode, package, ruleIndex);
}

// Wraps on purpose for an endless grid: with 0 loops, the first completed loop takes m_remaining
// from 0 to 4294967295, and 0 minus that is 1.
uint32_t GridStrategyOrder_All::getLoopsDone_s() const { return (getRule() ? getRule()->loops : 0) - m_remaining; }

bool GridStrategyOrder_All::isCompleted_s() const { return childrenEnded_s() && m_remaining == 0; }

void GridStrategyOrder_All::addToLevel(double price, uint32_t volume) {
    // Keeps the levels in ascending order with one entry per exact price: 2 lots at 100, 1 at 99
    // and 3 at 100 give 1 lot at 99 and 5 at 100.
    auto at = std::lower_bound(m_levels.begin(), m_levels.end(), price,
                               [](const PriceLevel& l, double p) { return l.price < p; });
    if (at != m_levels.end() && at->price == price) at->volume += volume;
    else m_levels.insert(at, PriceLevel{volume, price});
}

void GridStrategyOrder_All::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    _onRtnTrade_rw(child, final, trade);
    setFlags(kTraded);
}

void GridStrategyOrder_All::_onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    (void)child;
    // A trade whose price is not known yet counts nowhere, not even in the
    // layer's volume: a layer counted complete without its levels would lay
    // orders for fewer lots than traded.
    if (!trade.isPriceReady()) return;
    const std::shared_ptr<OrderInfo> order = orderOfTrade(trade);
    if (!order) return;
    const uint32_t userVolume = static_cast<uint32_t>(getInsertOrderInfo().volume);
    const uint32_t volume = static_cast<uint32_t>(trade.volume);
    if (m_layerTraded >= userVolume) VX_ASSERT_FAIL();
    m_layerTraded += volume;
    if (m_layerTraded > userVolume) VX_ASSERT_FAIL();

    PriceFailure failure = PriceFailure::None;
    const std::optional<double> base = basePrice(trade, *order, failure);
    if (!base) {
        // A price still to come leaves the grid open; any other failure ends it with an error.
        if (failure != PriceFailure::NoTradePrice) setFlags(static_cast<uint16_t>(kFinished | kError));
        return;
    }
    addToLevel(*base, volume);
    // The layer is complete only at the user's full volume: for 10 lots traded as 4 and 6, the
    // first trade returns here and the second goes on.
    if (m_layerTraded != userVolume) {
        if (m_layerTraded > userVolume) VX_ASSERT_FAIL();
        return;
    }
    // nextLayerFollows must come first, since it also counts the loop down; in the other order, a
    // stopped root would leave a finished loop uncounted.
    if (!nextLayerFollows(trade) || hasStoppedRoot()) return;
    layNextLayer_rw(final, *order, trade.offsetFlag == '0');
}

bool GridStrategyOrder_All::nextLayerFollows(const TradedInfo& trade) {
    // An opening layer is always followed by its close, and no loop is counted yet.
    if (trade.offsetFlag == '0') return true;
    const std::shared_ptr<const GridStrategyRule>& rule = getRule();
    // In a two-way grid, a close against the user's direction ends only half a loop: the other
    // side opens next.
    if (rule && rule->twoWay && trade.tradeDirection != getInsertOrderInfo().direction) return true;
    // With 2 loops the first full round leaves 1 and goes on, the second leaves 0 and stops.
    // Starting from 0 it wraps to the largest count, so the grid never ends this way.
    --m_remaining;
    return m_remaining != 0;
}

void GridStrategyOrder_All::layNextLayer_rw(FinalOrderBase& final, const OrderInfo& order, bool opening) {
    const std::shared_ptr<const GridStrategyRule>& rule = getRule();
    if (!rule) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!isUsableGridTick(getPriceTick())) VX_ASSERT_FAIL();
    if (m_levels.empty()) VX_ASSERT_FAIL();
    {
        // The traded layer leaves the list under the list lock, which is released again before the
        // new orders are built.
        std::unique_lock lock(listLock());
        ordersUnsafe().clear();
    }
    const RulePackage* package = nullptr;
    const std::optional<size_t> index = ruleIndexAfterGrid(package);
    AccSmartOrderBase* owner = ownerOf(final);
    for (const PriceLevel& level : m_levels) {
        // Each level starts from a fresh copy of the grid's own data, so nothing carries over from
        // the level before. Levels of 1 lot at 99 and 5 at 100 give two orders, each priced from
        // its own level.
        InsertOrderInfo info = getInsertOrderInfo();
        info.direction = order.direction;
        info.volume = static_cast<int32_t>(level.volume);
        // After a two-way close the other side opens at the level's own price in the same
        // direction; in the other cases price and direction are stepped.
        if (rule->twoWay && !opening) {
            info.price = level.price;
            info.offsetFlag = '0';
        } else {
            rule->stepPrice(order.direction, level.price, getPriceTick(), info.price, info.direction);
            info.offsetFlag = opening ? '1' : '0';
        }
        auto layer = std::make_shared<SubGridStrategyOrder_All>(info, shared_from_this());
        // Filed even without a chain: it then ends the grid when it ends.
        if (index && owner && !layer->genOrderEx_rw(*owner, *package, *index)) VX_ASSERT_FAIL();
        addOrder(layer);
    }
    // Reset after the loop that reads the levels but before anything is sent, so that fills of the
    // new layer start from zero.
    m_layerTraded = 0;
    m_levels.clear();
    bool found = false;
    // Under a root that is not running, the layer stays listed but unsent. A missing root reads as
    // kNew and ends here too.
    if (rootActionOf(*this, found) != RootSmartOrderBase::kRunning) return;
    for (const SmartOrderRef& one : getOrders().orders())
        if (!one || !one->doOrder_rw(kLogGridStrategy)) break;
}
