#pragma once
// The roll orders a month-roll rule builds below its root: a container whose
// first child is the closing chain on the old month (the first leg of the
// root's combination code) and whose later children are the opening chains
// on the new month (the second leg), each a chain headed by its own
// instrument and account. The same-time kind opens as soon as each closing
// exchange order is accepted, for its full lots, and remembers which closing
// order it opened for (saved, so a report seen again after a restart opens
// nothing twice); the close-first kind opens what each closing trade traded.
//
// Everything runs under the root lock; the child list has its own lock.

#include <cstdint>
#include <map>
#include <memory>

#include "Trade/VXTrade/Order/SmartOrdersBase.h"

class TransMonthRule;

class TransMonthOrderBase : public SmartOrdersBase {
public:

    explicit TransMonthOrderBase(const std::shared_ptr<SmartOrderBase>& parent) : SmartOrdersBase(parent) {}
    TransMonthOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
        : SmartOrdersBase(parent, obj) {}

    // Builds the closing chain: the rule's price type, a close on the old
    // month in the order's direction and hedge flag. False, with a record,
    // without rule, close code or price.
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;
    void onFinished_rw() override {}

    // The legs of the root's combination code; empty without one.
    CodeKey getCloseCodeKey() const;
    CodeKey getOpenCodeKey() const;
    // The month-roll rule of the root, fetched once.
    std::shared_ptr<TransMonthRule> getRule();
    // Turns `info` into the opening leg's parameters; the failure text or null.
    const wchar_t* makeOpenInfo(const TransMonthRule& rule, InsertOrderInfo& info) const;

protected:
    // The opening chain of `volume` lots, appended and not yet started;
    // nothing (after its record) when the roll must not or cannot open.
    std::shared_ptr<SmartOrderBase> newOpenChain_rw(FinalOrderBase& final, int32_t volume);

private:
    std::shared_ptr<TransMonthRule> m_rule;  // under the root lock
};

// Type 83: opens for every accepted closing order.
class TransMonthOrderSameTime : public TransMonthOrderBase {
public:
    static constexpr uint16_t kType = 83;

    explicit TransMonthOrderSameTime(const std::shared_ptr<SmartOrderBase>& parent) : TransMonthOrderBase(parent) {}
    // The opened-orders map from "tst0"; a malformed element is skipped with a record.
    TransMonthOrderSameTime(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    uint16_t getType() const override { return kType; }
    // The container's keys, then "tst0": [[closing order id, opening chain id]...].
    void save_rr(JObjMut& obj) const override;
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;

    // Closing order id → opening chain id.
    const std::map<int32_t, int32_t>& openedUnsafe() const { return m_opened; }

private:
    std::map<int32_t, int32_t> m_opened;  // changed under the list lock and the root lock
};

// Type 84: opens the lots of every closing trade.
class TransMonthOrderCloseFirst : public TransMonthOrderBase {
public:
    static constexpr uint16_t kType = 84;
    using TransMonthOrderBase::TransMonthOrderBase;

    uint16_t getType() const override { return kType; }
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
};
