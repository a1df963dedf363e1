/*
 * Cuts an order's volume into child orders and hangs them below one queue container. newOrder
 * takes the limits of the instrument, or of a spread's legs, picks the splitter of the mode and
 * calls it repeatedly; each call takes its part out of one shared remaining count until nothing is
 * left or only a tail below the minimum. The splitters bound the sizes themselves, so a complaint
 * from checkLimits informs the user and stops nothing. The other functions load, store, copy and
 * describe the settings that steer this.
 */
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// One generator per thread: parts are cut under a root lock on whatever
// thread starts the order, and a shared generator would need a lock of its own.
thread_local std::optional<std::minstd_rand> t_random;

// The next value of the calling thread's generator, 0 to 32767 as the C
// library's rand gives.
uint32_t nextRandom() {
    // Seeds at the thread's first draw only, so a generator already set by seedRandom is kept.
    if (!t_random)
        t_random.emplace(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return static_cast<uint32_t>((*t_random)()) % 32768u;
}

// The minimum is tested first, so a value below it gives the minimum even when the maximum is
// smaller still.
uint32_t bounded(uint32_t v, uint32_t minimum, uint32_t maximum) {
    if (v < minimum) return minimum;
    if (v > maximum) return maximum;
    return v;
}

// round(percent × volume / 100), halves away from zero, in double precision.
uint32_t ratioOf(uint32_t percent, uint32_t volume) {
    // Doubles keep percent × volume from wrapping in 32 bits. 30 percent of 5 lots is 1.5 and
    // gives 2.
    const double x = std::round(static_cast<double>(percent) * static_cast<double>(volume) / 100.0);
    // Converting a double beyond the range of uint32_t is undefined, so large values are capped
    // before the cast.
    return x >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(x);
}

// The rest below the minimum gives no part: 0, recorded unless nothing is left.
bool restBelowMinimum(uint32_t remaining, uint32_t minimum) {
    // A rest equal to the minimum still makes a part. newOrder sends a smaller tail itself and
    // does not call a splitter for it.
    if (remaining >= minimum) return false;
    if (remaining != 0) VX_ASSERT_FAIL();
    return true;
}

// Takes the part from the rest.
uint32_t takePart(uint32_t part, uint32_t& remaining) {
    // The splitters cap their part at the rest before they call; this guard keeps the unsigned
    // subtraction from wrapping should one of them stop doing so.
    if (part > remaining) {
        VX_ASSERT_FAIL();
        part = remaining;
    }
    remaining -= part;
    return part;
}

// Cuts to a whole multiple of the minimum: 25 with a minimum of 10 gives 20. A part not above the
// minimum passes unchanged, which also avoids turning it into 0.
uint32_t downToMultiple(uint32_t part, uint32_t minimum) { return minimum < part ? part - part % minimum : part; }

}  // namespace

OrderRuleSplit::OrderRuleSplit(std::wstring name, uint8_t mode_, uint32_t a_)
    : OrderRuleBaseType(std::move(name)), mode(mode_), a(a_) {}

OrderRuleSplit::OrderRuleSplit(std::wstring name, uint8_t mode_, uint32_t lower, uint32_t upper)
    : OrderRuleBaseType(std::move(name)) {
    // setInfo sorts the bounds, so lower 10 and upper 3 are kept as a = 3 and b = 10.
    setInfo(mode_, lower, upper);
}

// The reserved name is what isSystemSplit recognises later. The pause comes from the timing
// profile instead of kDefaultInterval, and iceberg stays off.
OrderRuleSplit::OrderRuleSplit(uint32_t partSize)
    : OrderRuleBaseType(std::wstring(OrderRuleStrategyBase::kSystemSplitName)),
      mode(kFixed),
      a(partSize),
      interval(static_cast<uint32_t>(TimingProfile::getInstance().splitPause.count())) {}

OrderRuleSplit::OrderRuleSplit(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue own = readOwnRuleKey(obj, "rs0");
    // Without the key the member defaults stand, and mode 0 has no splitter in getFunSplit.
    if (!own.isValid()) return;
    const JArr arr(own);
    // Each element present replaces its default; one of another type keeps
    // it after the wrapper's record.
    if (const JValue v = arr.get(0); v.isValid()) mode = static_cast<uint8_t>(v.toInt(0));
    // The bounds are taken as stored, without the sorting of setInfo; splitRandom copes with a
    // reversed pair and checkLimits reports it.
    if (const JValue v = arr.get(1); v.isValid()) a = static_cast<uint32_t>(v.toUInt(0));
    if (const JValue v = arr.get(2); v.isValid()) b = static_cast<uint32_t>(v.toUInt(0));
    if (const JValue v = arr.get(3); v.isValid()) interval = static_cast<uint32_t>(v.toUInt(kDefaultInterval));
    iceberg = arr.get(4).toBool(false);
}

// Fields are copied one by one, so a new setting must be added here or clones fall back to its
// default.
OrderRuleSplit::OrderRuleSplit(const OrderRuleSplit& source, CloneOf from)
    : OrderRuleBaseType(from),
      mode(source.mode),
      a(source.a),
      b(source.b),
      interval(source.interval),
      iceberg(source.iceberg) {}

OrderRuleRef OrderRuleSplit::clone() const {
    // The copying constructor is private and out of reach for std::make_shared, hence the plain
    // new.
    return std::shared_ptr<OrderRuleSplit>(new OrderRuleSplit(*this, CloneOf{*this}));
}

void OrderRuleSplit::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    // The position in the array is the format: the loading constructor reads by index, so a new
    // value belongs at the end.
    JArrMut arr = obj.addArr("rs0");
    arr.addInt(mode);
    arr.addUInt(a);
    arr.addUInt(b);
    arr.addUInt(interval);
    arr.addBool(iceberg);
}

void OrderRuleSplit::setInfo(uint8_t mode_, uint32_t a_, uint32_t b_) {
    mode = mode_;
    a = a_ <= b_ ? a_ : b_;
    b = a_ <= b_ ? b_ : a_;
}

// The name alone decides, which is why the template lists refuse it.
bool OrderRuleSplit::isSystemSplit() const { return getName() == OrderRuleStrategyBase::kSystemSplitName; }

void OrderRuleSplit::getDescribe(std::wstring& text) const {
    if (isSystemSplit()) return;
    auto out = std::back_inserter(text);
    switch (mode) {
    case kFixed: fmt::format_to(out, L"{} {}手/次", getName(), a); break;
    case kRandom: fmt::format_to(out, L"{} {} ~ {}手/次", getName(), a, b); break;
    case kRatio: fmt::format_to(out, L"{} {} %/次", getName(), a); break;
    // Returns before the suffix, so the text stays as it was passed in.
    default: VXLOG_WARN("unknown split type {}", mode); return;
    }
    // An iceberg waits for fills and shows no pause. Otherwise milliseconds become seconds with
    // one decimal: 500 is shown as 0.5.
    if (iceberg) text += L" 冰山单";
    else fmt::format_to(out, L" 间隔{:.1f}秒", interval / 1000.0);
}

// Replaces an existing generator too, so the same seed repeats the same sizes on this thread.
void OrderRuleSplit::seedRandom(uint32_t seed) { t_random.emplace(seed); }

OrderRuleSplit::Splitter OrderRuleSplit::getFunSplit() const {
    switch (mode) {
    case kFixed: return &OrderRuleSplit::splitLimit;
    case kRandom: return &OrderRuleSplit::splitRandom;
    case kRatio: return &OrderRuleSplit::splitRatio;
    default: return nullptr;
    }
}

uint32_t OrderRuleSplit::splitLimit(uint32_t volume, uint32_t& remaining, uint32_t minimum, uint32_t maximum) const {
    (void)volume;
    if (restBelowMinimum(remaining, minimum)) return 0;
    // Capping at the rest lets the last part be smaller: 10 lots in parts of 4 with minimum 1 go
    // as 4, 4 and 2.
    uint32_t part = std::min(bounded(a, minimum, maximum), remaining);
    // With a = 25, minimum 10 and 47 lots, the parts are 20 and 20; newOrder then adds the last 7.
    return takePart(downToMultiple(part, minimum), remaining);
}

uint32_t OrderRuleSplit::splitRandom(uint32_t volume, uint32_t& remaining, uint32_t minimum,
                                     uint32_t maximum) const {
    (void)volume;
    if (restBelowMinimum(remaining, minimum)) return 0;
    uint32_t lo = bounded(a, minimum, maximum);
    uint32_t hi = bounded(b, minimum, maximum);
    // Unsorted bounds would make hi - lo wrap around below.
    if (hi < lo) {
        VX_ASSERT_FAIL();
        std::swap(lo, hi);
    }
    // Both ends can be drawn: lo 3 and hi 7 give a modulus of 5, offsets 0 to 4 and sizes 3 to 7.
    // Since the minimum is at least 1, lo is too, and the modulus cannot wrap to 0.
    const uint32_t part = std::min(lo + nextRandom() % (hi - lo + 1), remaining);
    return takePart(downToMultiple(part, minimum), remaining);
}

uint32_t OrderRuleSplit::splitRatio(uint32_t volume, uint32_t& remaining, uint32_t minimum, uint32_t maximum) const {
    if (restBelowMinimum(remaining, minimum)) return 0;
    // The share of the whole order, not of what is left.
    uint32_t x = ratioOf(a, volume);
    // A small share may drop to 0 here and is lifted to the minimum below: 15 percent of 50 is 8,
    // then 0 with a minimum of 10, and 10 is sent.
    x -= x % minimum;
    // The rest is taken without another rounding: 40 percent of 55 with minimum 10 is 22, then 20,
    // so the parts are 20, 20 and 15.
    return takePart(std::min(bounded(x, minimum, maximum), remaining), remaining);
}

OrderRuleSplit::Limits OrderRuleSplit::getLimits(const CodeInfo& info, uint8_t priceType, uint32_t volume) {
    const bool market = priceType == static_cast<uint8_t>(PriceType::Market);
    const int32_t maximum = market ? info.maxMarketOrderVolume : info.maxLimitOrderVolume;
    const int32_t minimum = market ? info.minMarketOrderVolume : info.minLimitOrderVolume;
    Limits limits;
    // A negative limit counts as 0; cast directly it would become a huge unsigned number.
    limits.maximum = maximum > 0 ? static_cast<uint32_t>(maximum) : 0;
    limits.minimum = minimum > 0 ? static_cast<uint32_t>(minimum) : 0;
    if (limits.maximum == 0) {
        VXLOG_WARN("{} {} 最大可开为0", to_utf8String(info.getName()), priceType);
        limits.maximum = volume;
    }
    // A minimum of 0 would be a modulus of 0 below: one lot is the least any order is.
    if (limits.minimum == 0) {
        VX_ASSERT_FAIL();
        limits.minimum = 1;
    }
    return limits;
}

std::optional<OrderRuleSplit::Limits> OrderRuleSplit::getSpreadLimits(const ArbCodeInfo& spread, uint8_t priceType,
                                                                       uint32_t volume) {
    if (spread.getLegCount() == 0) return std::nullopt;
    // Starts with the widest range so that each leg can only narrow it.
    Limits limits{1, std::numeric_limits<uint32_t>::max()};
    for (uint32_t i = 0; i < spread.getLegCount(); ++i) {
        const CodeInfoPtr leg = spread.getLegKey(i).getCodeInfo();
        if (!leg) return std::nullopt;
        // The ratio divides below, so a scale of 0 counts as 1.
        const uint32_t ratio = std::max(1u, spread.getLegScale(i));
        // The volume is given in lots of the leg because getLimits falls back to it as the
        // maximum; divided by the ratio, it is the spread volume again.
        const Limits one = getLimits(*leg, priceType, volume * ratio);
        // A spread unit sends ratio lots of the leg: the leg's bounds in units.
        limits.maximum = std::min(limits.maximum, one.maximum / ratio);
        // Rounds up, since fewer units would miss the leg's minimum: 5 lots at ratio 2 need 3
        // units. The maximum rounds down: 100 lots at ratio 3 allow 33.
        limits.minimum = std::max(limits.minimum, (one.minimum + ratio - 1) / ratio);
    }
    // A ratio above the leg's maximum still sends one unit at a time.
    limits.maximum = std::max(limits.maximum, limits.minimum);
    return limits;
}

std::wstring OrderRuleSplit::checkLimits(uint32_t volume, uint32_t minimum, uint32_t maximum) const {
    switch (mode) {
    case kFixed:
        if (a < minimum) return fmt::format(L"拆单数量 {} 不合法（最小可交易数量为 {}）", a, minimum);
        if (a > maximum) return fmt::format(L"拆单数量 {} 不合法（最大可交易数量为 {}）", a, maximum);
        return {};
    case kRandom:
        if (a < minimum) return fmt::format(L"最小拆单数量 {} 不合法（最小可交易数量为 {}）", a, minimum);
        if (b < minimum) return fmt::format(L"最大拆单数量 {} 不合法（最小可交易数量为 {}）", b, minimum);
        // With a not above b, the check of b against the maximum below covers a as well.
        if (a > b) return fmt::format(L"最小拆单数量 {} 不合法（最大拆单数量为 {}）", a, b);
        if (b > maximum) return fmt::format(L"最大拆单数量 {} 不合法（最大可交易数量为 {}）", b, maximum);
        return {};
    case kRatio: {
        uint32_t x = ratioOf(a, volume);
        x -= x % minimum;
        // A share rounded down to 0 is judged as 1 lot, which passes only when the minimum is 1.
        // Other values are multiples of the minimum and cannot fall short of it.
        if (x == 0) x = 1;
        if (x < minimum) return fmt::format(L"拆单数量 {} 不合法（最小可交易数量为 {}）", x, minimum);
        if (x > maximum) return fmt::format(L"拆单数量 {} 不合法（最大可交易数量为 {}）", x, maximum);
        return {};
    }
    default: return fmt::format(L"未知的拆单类型 {}", mode);
    }
}

std::shared_ptr<SmartOrderBase> OrderRuleSplit::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                         InsertOrderInfo& info, bool& error,
                                                         const OrderRuleRef& self) {
    auto rule = std::dynamic_pointer_cast<OrderRuleSplit>(self);
    if (!rule || rule.get() != this) VX_ASSERT_FAIL();
    if (!parent) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // Set in advance so that the failing returns below need only give nothing; the paths that are
    // no failure clear it.
    error = true;
    // A negative volume becomes 0, which lies below any minimum and so ends in the quiet return
    // further down.
    const uint32_t volume = info.volume > 0 ? static_cast<uint32_t>(info.volume) : 0;
    std::optional<Limits> found;
    if (const CodeInfoPtr record = parent->getCodeInfo())
        found = getLimits(*record, static_cast<uint8_t>(info.priceType), volume);
    else if (const std::shared_ptr<ArbCodeInfo> spread = parent->getArbCode())
        found = getSpreadLimits(*spread, static_cast<uint8_t>(info.priceType), volume);
    if (!found) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const Limits limits = *found;
    if (limits.maximum < limits.minimum || volume == 0) VX_ASSERT_FAIL();
    // A size outside the limits is told to the user; the parts are bounded anyway.
    if (const std::wstring complaint = checkLimits(volume, limits.minimum, limits.maximum); !complaint.empty())
        parent->logErrorText(kLogSplit, complaint);

    uint32_t remaining = volume;
    if (volume < limits.minimum) {
        error = false;
        return nullptr;
    }
    const Splitter split = getFunSplit();
    if (!split) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("未知的拆单类型 {}", mode);
        return nullptr;
    }
    // The first part is cut before a container exists, so an order that fits in one part leaves
    // nothing behind.
    uint32_t part = (this->*split)(volume, remaining, limits.minimum, limits.maximum);
    if (part == volume) {
        // One part is the whole order: nothing to split.
        error = false;
        return nullptr;
    }
    // When self is no split rule, a copy of this one is handed to the container.
    if (!rule) rule = std::static_pointer_cast<OrderRuleSplit>(clone());
    std::shared_ptr<QueueSmartOrdersBase> container;
    if (iceberg) container = std::make_shared<SplitAllTradedOrders>(parent, rule);
    else container = std::make_shared<SplitOrderedOrders>(parent, rule);
    for (;;) {
        if (part == 0) {
            VX_ASSERT_FAIL();
            break;
        }
        // Each piece copies all parameters and changes only the volume; the caller's info keeps
        // the full amount.
        InsertOrderInfo piece = info;
        piece.volume = static_cast<int32_t>(part);
        container->addOrder(std::make_shared<OneChildSmartOrderEx>(piece, container));
        if (remaining == 0) break;
        // The tail is sent although it is too small, so that the pieces add up to the order: 25
        // lots in parts of 10 with minimum 10 go as 10, 10 and 5.
        if (remaining < limits.minimum) {
            parent->logErrorText(
                kLogSplit, fmt::format(L"剩余拆单数量 {} 不合法（最小可交易数量为 {}）", remaining, limits.minimum));
            piece.volume = static_cast<int32_t>(remaining);
            container->addOrder(std::make_shared<OneChildSmartOrderEx>(piece, container));
            break;
        }
        part = (this->*split)(volume, remaining, limits.minimum, limits.maximum);
    }
    error = false;
    return container;
}
