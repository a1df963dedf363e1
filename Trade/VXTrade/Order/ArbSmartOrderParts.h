#pragma once
// Below a spread root: a part is one piece of the spread order and holds one
// leg node per leg; a leg node is an account order on the leg's instrument
// whose child is the chain the order's rules build. Legs are priced at the
// counter price, the last one solved from the formula, just before sending.
//
// With a priority leg only that leg is sent at first; every fill of it tops
// the other legs up to the whole spreads traded times their ratio.
//
// All of it runs under the spread root's lock held exclusively. The spread
// root outlives its tree, so the nodes keep a plain pointer to it.

#include <cstdint>
#include <memory>
#include <optional>

#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"
#include "VXQuotation/QuoteData.h"

class ArbSmartOrder;
class ArbLegSmartOrder;

class ArbSmartOrderPart : public SmartOrdersBase {
public:
    ArbSmartOrderPart(ArbSmartOrder* root, const SmartOrderRef& parent);
    ArbSmartOrderPart(ArbSmartOrder* root, const SmartOrderRef& parent, const JValue& obj);

    // One leg node per leg, each with its chain; false at the first leg that
    // cannot be built (the legs made so far stay).
    bool genOrder_rw(ArbSmartOrder& root, const RulePackage& package, const QuoteDataPtr& quote);
    // Every leg is asked, also after one refused, so that no leg is left
    // working under a root that reads cancelled; false when any refused.
    bool cancelOrder_rw(uint32_t logType) override;
    // The fewest whole spreads the legs hold; unknown as soon as one leg is.
    std::optional<int32_t> getFrozenVolume_rs() const override;
    // A part trades for several accounts: it has none of its own.
    std::shared_ptr<AccountBase> getAccRef() const override { return nullptr; }
    ArbSmartOrder* arbRoot() const { return m_root; }
    // Whether a leg below was ever sent.
    bool isSent() const { return hasSentOrder_s(); }
    // Rebuilds the leg nodes of "obs0".
    bool loadLegs(const JValue& obj);

protected:
    ArbSmartOrder* m_root;
};

// Every leg at once, each re-priced just before it is sent.
class ArbSmartOrderPartNoPriority final : public ArbSmartOrderPart {
public:
    static constexpr uint16_t kType = 342;
    using ArbSmartOrderPart::ArbSmartOrderPart;
    uint16_t getType() const override { return kType; }
    bool doOrder_rw(uint32_t logType) override;
    // Fresh prices for the part's legs (`children`): every leg its counter
    // price, the last one solved from the formula so that the legs make the
    // spread price.
    bool updatePriceUnsafe(const std::vector<SmartOrderRef>& children);
};

// The priority leg first; the others follow its fills.
class ArbSmartOrderPartPriority final : public ArbSmartOrderPart {
public:
    static constexpr uint16_t kType = 343;
    using ArbSmartOrderPart::ArbSmartOrderPart;
    uint16_t getType() const override { return kType; }
    bool doOrder_rw(uint32_t logType) override;
    // A fill of the priority leg tops the other legs up, unless the spread
    // is stopped, cancelled or paused.
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    // Resumes the legs, then follows what the priority leg filled meanwhile.
    bool resume_rw(uint32_t logType) override;

private:
    // Tops every other leg up to the whole spreads `priority` (leg `prio`) filled.
    void followPriorityLeg_rw(const ArbLegSmartOrder& priority, uint32_t prio);
};

class ArbLegSmartOrder : public AccSmartOrderBase {
public:
    static constexpr uint16_t kType = 338;

    ArbLegSmartOrder(ArbSmartOrder* root, const SmartOrderRef& part, uint32_t legIndex, uint32_t ratio,
                     const AccKey& account, CodeKey legCode, const InsertOrderInfo& info);
    ArbLegSmartOrder(ArbSmartOrder* root, const SmartOrderRef& part, const JValue& obj);

    uint16_t getType() const override { return kType; }
    // Its bases' keys, "alo0" and the leg instrument under "a".
    void save_rr(JObjMut& obj) const override;
    CodeKey getTradeCodeKey() const override { return m_legCode; }
    // The child's frozen volume in whole spreads.
    std::optional<int32_t> getFrozenVolume_rs() const override;
    void onRtnOrderRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    void onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;

    uint32_t getLegIndex() const { return m_legIndex; }
    uint32_t getRatio() const { return m_ratio; }
    ArbSmartOrder* arbRoot() const { return m_root; }
    int32_t getTradedVolume() const { return recorder().getTradedVolume(); }

private:
    CodeKey m_legCode;
    ArbSmartOrder* m_root;
    uint32_t m_legIndex = 0;
    uint32_t m_ratio = 1;
};

class ArbLegSmartOrderPriority final : public ArbLegSmartOrder {
public:
    static constexpr uint16_t kType = 339;
    using ArbLegSmartOrder::ArbLegSmartOrder;
    uint16_t getType() const override { return kType; }
    // The priority leg builds its chain; every other leg an empty follow-up list.
    bool genOrder_rw(const RulePackage& package) override;
    // Tops the follow-up list up to `spreads` x ratio at `price`.
    bool adjustOrderToArbVol_rw(uint32_t spreads, double price);
};

// The follow-up orders of a leg that is not the priority leg.
class ArbLegSmartOrdersPriority final : public SmartOrdersBase {
public:
    static constexpr uint16_t kType = 340;
    using SmartOrdersBase::SmartOrdersBase;
    uint16_t getType() const override { return kType; }
    // Nothing to send until the priority leg trades.
    bool doOrder_rw(uint32_t logType) override {
        (void)logType;
        return true;
    }
    bool cancelOrder_rw(uint32_t logType) override;
    bool adjustOrderToArbVol_rw(uint32_t spreads, double price);
    // The volume ordered by the follow-ups so far.
    int32_t getOrderedVolume() const;
};
