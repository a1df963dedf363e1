#pragma once
// The split rule cuts one order into parts that go out one after another:
// parts of a fixed size, of random sizes between two bounds, or a percentage
// of the order, always within the instrument's order-volume limits. Its parts
// run in sequence with a pause between them, or as an iceberg, each only
// after the previous one traded fully. Order entry adds a system split to
// every order that has none, so that no exchange order exceeds the
// exchange's volume limit.
//
// Random sizes draw from a generator of the calling thread, seeded once from
// the clock; tests seed it themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class ArbCodeInfo;
class CodeInfo;

class OrderRuleSplit : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::Split)> {
public:
    enum Mode : uint8_t { kFixed = 1, kRandom = 2, kRatio = 3 };
    static constexpr uint32_t kDefaultInterval = 500;

    // Fixed size or ratio: A is the part size or the percent.
    OrderRuleSplit(std::wstring name, uint8_t mode, uint32_t a);
    // Random sizes between two bounds, kept in order (A <= B).
    OrderRuleSplit(std::wstring name, uint8_t mode, uint32_t lower, uint32_t upper);
    // The system split "_系统拆单_" of order entry: fixed parts of this size.
    explicit OrderRuleSplit(uint32_t partSize);
    // From the stored object: "rs0" = [mode, A, B, interval, iceberg].
    explicit OrderRuleSplit(const JValue& obj);

    void save(JObjMut& obj) const override;
    // Nothing for the system split.
    void getDescribe(std::wstring& text) const override;
    // The split container below `parent` with one part per size; nothing when
    // the order is below the minimum or fits in one part (the next rule then
    // works on the whole order); nothing with `error` set without an
    // instrument record or with an unknown mode.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    // The split dialog's setter; the bounds of a random split kept in order.
    void setInfo(uint8_t mode, uint32_t a, uint32_t b);
    bool isSystemSplit() const;

    // The next part of an order of `volume` with `remaining` lots left (which
    // the part is taken from), within [minimum, maximum]. 0 when the rest is
    // below the minimum. `minimum` must not be 0.
    uint32_t splitLimit(uint32_t volume, uint32_t& remaining, uint32_t minimum, uint32_t maximum) const;
    uint32_t splitRandom(uint32_t volume, uint32_t& remaining, uint32_t minimum, uint32_t maximum) const;
    uint32_t splitRatio(uint32_t volume, uint32_t& remaining, uint32_t minimum, uint32_t maximum) const;
    using Splitter = uint32_t (OrderRuleSplit::*)(uint32_t, uint32_t&, uint32_t, uint32_t) const;
    // The splitter of the mode; null for an unknown mode.
    Splitter getFunSplit() const;

    // The limits of one exchange order of the instrument for a price type:
    // the market-order ones for a market price, else the limit-order ones. A
    // maximum of 0 (with a warning) and a minimum of 0 (with a record) are
    // replaced by the order volume and 1.
    struct Limits {
        uint32_t minimum = 1;
        uint32_t maximum = 0;
    };
    static Limits getLimits(const CodeInfo& info, uint8_t priceType, uint32_t volume);
    // The limits of one part of a spread order, in spread units: the
    // tightest of its legs' limits divided by each leg's ratio; none when a
    // leg has no instrument record.
    static std::optional<Limits> getSpreadLimits(const ArbCodeInfo& spread, uint8_t priceType, uint32_t volume);

    // Seeds the calling thread's generator of random sizes.
    static void seedRandom(uint32_t seed);

    uint8_t mode = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t interval = kDefaultInterval;  // milliseconds between parts
    bool iceberg = false;

private:
    OrderRuleSplit(const OrderRuleSplit& source, CloneOf from);
    // The first failing check of the sizes against the limits; empty when
    // they pass.
    std::wstring checkLimits(uint32_t volume, uint32_t minimum, uint32_t maximum) const;
};
