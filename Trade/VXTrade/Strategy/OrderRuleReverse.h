#pragma once
// The reverse rule turns an order into two legs of equal volume that run one
// after another: close the position and open the same volume the other way,
// or open first and close afterwards. The second leg starts only once the
// first has traded completely, and is priced again from the quote of that
// moment, since the first leg may have taken a while.
//
// The containers save nothing of their own: a reloaded reverse is the
// all-traded queue it was, and goes on from the leg it had reached.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class OneChildSmartOrderEx;

class OrderRuleReverse : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::Reverse)> {
public:
    enum ReverseType : uint8_t { kCloseFirst = 0, kOpenFirst = 1 };

    // Named "Reverse", with a fresh id.
    explicit OrderRuleReverse(uint8_t reverseType);
    // From the stored object: "ReverseType", 0 unless a non-negative integer.
    explicit OrderRuleReverse(const JValue& obj);

    void save(JObjMut& obj) const override;
    // "反手：平仓优先" / "反手：开仓优先"; an unknown type describes itself empty.
    void getDescribe(std::wstring& text) const override;
    // The reverse container below `parent`, whose parameters take the first
    // leg's offset. An unknown type is recorded and closes first. Never
    // declines, never sets `error`.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    uint8_t reverseType = kCloseFirst;

private:
    OrderRuleReverse(const OrderRuleReverse& source, CloneOf from);
};

// The two legs below one all-traded queue.
class ReverseOrderBase : public AllTradedQueueSmartOrdersBase {
public:
    using AllTradedQueueSmartOrdersBase::AllTradedQueueSmartOrdersBase;

    // A leg with the container's parameters and the given offset, its chain
    // built from the package's rules from `ruleIndex` on (close fitting for
    // the close leg). Nothing, with an error record naming the leg, when no
    // chain can be built (no position to close): the other leg still runs.
    std::shared_ptr<OneChildSmartOrderEx> appendOrder_rw(AccSmartOrderBase& accNode, const RulePackage& package,
                                                         size_t ruleIndex, char offsetFlag);
    // The second leg's turn: priced again from the quote, then started. A
    // price that cannot be had ends the reverse in error, with a record the
    // user sees, rather than leaving it running with nothing to send.
    bool doNextOrder_rw(const SmartOrderRef& child, uint32_t logType) override;
    // A second leg whose turn came while the root was paused is priced when
    // the resume starts it.
    bool resume_rw(uint32_t logType) override;

    // The leg's name in the records: "平仓" or "开仓".
    static const wchar_t* legName(char offsetFlag);

protected:
    // Both legs in the class's order; true whatever they gave.
    bool appendLegs_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex, char first,
                       char second);

private:
    // Resolves the leg's price from the current quote; false (after the
    // records, with the reverse finished in error) when it cannot.
    bool repriceLeg_rw(SmartOrderBase& leg);
};

// A reverse of a fixed type code whose legs go in the given offsets' order.
template <uint16_t Type, char First, char Second>
class ReverseOrderT : public ReverseOrderBase {
public:
    static constexpr uint16_t kType = Type;
    using ReverseOrderBase::ReverseOrderBase;
    uint16_t getType() const override { return kType; }
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override {
        return appendLegs_rw(accNode, package, ruleIndex, First, Second);
    }
};

class ReverseOrderCloseFirst : public ReverseOrderT<81, '1', '0'> {
public:
    using ReverseOrderT::ReverseOrderT;
};

class ReverseOrderOpenFirst : public ReverseOrderT<82, '0', '1'> {
public:
    using ReverseOrderT::ReverseOrderT;
};
