#pragma once
// Spread orders: one local order on a user spread, held by the spread
// registry rather than an account. The root waits on the spread's quote; when
// the spread reaches the order's price it builds one part (or one per split
// piece), each part one leg node per leg, and sends the legs (the parts and
// legs are in ArbSmartOrderParts.h). Its leg bookkeeping and the detail
// positions it built or closed are what the spread positions read.
//
// Two locks: the root lock (every change of the tree, `_rw`) and the leg lock
// below it, which guards the leg entries and the detail ids. The spread
// positions take the leg lock while holding their own, so the root releases
// the leg lock before it calls them.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"

class Account;
class ArbCodeInfo;
class ArbLegSmartOrder;
class ArbSmartOrderPart;
class JObjMut;
class OrderRuleSplit;

// Texts and colours of a spread position state (0 to 7).
namespace arb_state {
// "", "建仓中", "平仓中", "缺腿", "准备", "正常", "已删除", ""; above 7 a record and "".
const wchar_t* toText(uint8_t state);
// 1 blue, 3 orange, 6 grey, 2, 4 and 5 dark grey, opaque; others a record and 0.
uint32_t toColor(uint8_t state);
}  // namespace arb_state

// What a spread order answers about its frozen contracts: the volume and
// whether it is known yet.
struct FrozenVolume {
    int32_t volume = 0;
    bool known = false;
};

// The leg letter 'A' + index; 0 with a record from 26 on.
wchar_t toLegSymW(uint32_t index);

// One leg of a spread order.
struct ArbLegOrderInfo {
    AccKeyPtr account;
    char hedgeFlag = '1';
    OrderConditionType orderCondition = OrderConditionType::None;
    int32_t tradedVolume = 0;             // all parts; saved
    std::set<int32_t> reportedFinals;     // final orders counted in orderedVolume; not saved
    int32_t orderedVolume = 0;            // not saved
};

// The last leg's price from the spread price: numbers only on the send path.
// A formula linear in the leg is solved from two evaluations; another shape
// falls back to the symbolic solver.
std::optional<double> solveLastLegPrice(const ArbFormula& bound, size_t leg, double spreadPrice);
// A solved price on the tick by side (a buy down, a sell up) and within the
// limit prices (absent limits leave a sell without a valid price).
double roundLegPrice(double solved, char direction, double tick, double upperLimit, double lowerLimit);

class ArbSmartOrder : public RootSmartOrderT<OneChildSmartOrderBaseT<SmartOrderExBase>> {
public:
    using Base = RootSmartOrderT<OneChildSmartOrderBaseT<SmartOrderExBase>>;

    explicit ArbSmartOrder(const ArbInsertOrderInfoEx& request);
    explicit ArbSmartOrder(const JValue& obj);
    ~ArbSmartOrder() override = default;

    // ---- facts the spread positions read ----
    std::shared_mutex& legLock() const { return m_legLock; }
    const CodeKey& getCodeKey() const { return getTradeCode(); }
    DirectionType getDirection() const { return static_cast<DirectionType>(m_info.direction); }
    char getOffsetFlag() const { return m_info.offsetFlag; }
    bool isOpen() const { return m_info.offsetFlag == '0'; }
    int32_t getVolume() const { return m_info.volume; }
    double getPrice() const { return m_info.price; }
    // The spread record; after a record a fresh look-up when none was found
    // at construction.
    std::shared_ptr<ArbCodeInfo> getArbCodeInfo() const;
    bool isEnd() const { return isEnd_s(); }
    void setEnd(bool finished) { finished ? setFlags(kFinished) : clearFlags(kFinished); }

    // The caller holds the leg lock; a record when it differs from the spread's.
    uint32_t getLegCountUnsafe() const;
    // Hedge flag, account and ratio of a leg; 0, null and 0 with a record out of range.
    HedgeType getLegHedgeType(uint32_t leg) const;
    AccKeyPtr getLegAccKey(uint32_t leg) const;
    uint32_t getLegScale(uint32_t leg) const;
    OrderConditionType getLegOrderCondition(uint32_t leg) const;
    int32_t getLegTradedVolume(uint32_t leg) const;
    int32_t getLegOrderedVolume(uint32_t leg) const;
    // What a part builds its legs from, read under one hold of the leg lock.
    struct LegBuild {
        AccKeyPtr account;
        char hedgeFlag = '1';
        OrderConditionType orderCondition = OrderConditionType::None;
    };
    using LegBuilds = std::array<LegBuild, ArbFormula::kMaxLegs>;
    // The legs' count, at most kMaxLegs (a record for more).
    uint32_t getLegBuilds(LegBuilds& out) const;
    // The leg position's direction: the spread instrument's leg direction,
    // swapped for a sell that opens or a buy that closes; 0 (with a record)
    // without the spread instrument.
    char getLegPosDirType_s(uint32_t leg) const;

    // The smallest detail id recorded, 0 when none; a record when the order
    // does not open.
    int32_t getOpenArbDPosID_rs() const;
    // Records the id of the detail position this opening order builds; a
    // record when the order does not open or already has one.
    void setOpenArbDPosID_rs(int32_t id);
    // Adds a detail position this closing order closed; a record when present.
    void addCloseArbDPosID_rs(int32_t id);
    std::set<int32_t> getArbDPosIDs_s() const;

    // The spread units this order holds frozen against its spread position:
    // unknown while the legs have not answered.
    FrozenVolume getArbFrozenVolume_rs() const;
    // The spread volume traded: the fewest whole spreads over the legs.
    uint32_t getArbTradedVolume() const;
    int32_t getTriggerID() const { return m_triggerId.load(std::memory_order_acquire); }
    // The split rule the legs were generated with; none without.
    const std::shared_ptr<OrderRuleSplit>& getSplitRule() const { return m_splitRule; }

    // This order seen as the key of the spread position it opens or closes:
    // a closing order addresses the position opposite to its direction.
    class KeyView final : public ArbPosKeyView {
    public:
        explicit KeyView(const ArbSmartOrder& order) : order_(order) {}
        const char* getTradeCode() const override;
        CodeKey getTradeCodeKey() const override { return order_.getCodeKey(); }
        DirectionType getDirection() const override;
        size_t getHedgeTypeCount() const override;
        HedgeType getHedgeType(size_t leg) const override;
        size_t getAccKeyCount() const override;
        AccKeyPtr getAccKey(size_t leg) const override;

    private:
        const ArbSmartOrder& order_;
    };
    KeyView arbPosKeyView() const { return KeyView(*this); }

    // ---- node ----
    // The node keys and "pso0", the root part, then "aso3", "aso1", "aso4".
    void save_rr(JObjMut& obj) const override;
    // A spread order has no single account: a record and nothing.
    std::shared_ptr<AccountBase> getAccRef() const override;
    int32_t getAccID() const override { return 0; }
    const wchar_t* getText(int field, ItemTextColor& cell) const override;
    FieldValue getValue(int field) const override;
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    void onFinished_rw() override;
    bool cancelOrder_rw(uint32_t logType) override;
    bool resume_rw(uint32_t logType) override;

    // ---- engine ----
    // Kind 2 with the request: waits on the trigger, or sends at once when the
    // spread is at the price already. False only for another kind.
    bool start_rw(const StartParam& param) override;
    // Registers the price trigger; the current quote when the price is
    // reached already (nothing registered then).
    QuoteDataPtr startTrigger_rw();
    // Builds the tree and sends it.
    bool onTriggered_rw(const QuoteDataPtr& quote);
    bool genOrder_rw(const QuoteDataPtr& quote);
    // The root-level cancel: under the root lock; queued for saving when done.
    bool cancel(uint32_t logType);
    // Resumes after login: the trigger again, or the current part.
    bool resumeAfterLogin();

    // What the leg nodes report after their own routing.
    void onLegFinalOrder_rw(ArbLegSmartOrder& leg, FinalOrderBase& final, const OrderInfo& report);
    void onLegFinalTraded_rw(ArbLegSmartOrder& leg, const TradedInfo& trade);
    // A leg's fill counted before its routing: a follow-up the routing sends
    // journals the tree, whose count must hold the fill its final order knows.
    void countLegTrade_rw(const ArbLegSmartOrder& leg, const TradedInfo& trade);

    // The variant's leg and part nodes.
    virtual std::shared_ptr<ArbLegSmartOrder> newArbLegSmartOrder(const SmartOrderRef& part, uint32_t legIndex,
                                                                  uint32_t ratio, const AccKey& account,
                                                                  const CodeKey& legCode, const InsertOrderInfo& info);
    virtual std::shared_ptr<ArbSmartOrderPart> newArbSmartOrderPart(const SmartOrderRef& parent) = 0;
    // The priority leg's index; none for orders whose legs go together.
    virtual std::optional<uint32_t> getPriorityLeg() const { return std::nullopt; }

    // A parsed copy of the spread's formula, parsed once a record (the
    // copies share the expression); none when it does not parse.
    std::optional<ArbFormula> getFormula() const;

    // Rebuilds the parts below the root from the saved object, with the
    // split container and its pieces when the order was split.
    bool loadArbOrder(const JValue& obj);

protected:
    void saveArbKeys(JObjMut& obj) const;

private:
    // Makes the part below `parent` (the root, or a piece of the split) and
    // builds its legs.
    bool genPart_rw(const SmartOrderRef& parent, const QuoteDataPtr& quote);
    std::shared_ptr<ArbSmartOrderPart> loadPart(const SmartOrderRef& parent, const JValue& obj);
    void addLeg(AccKeyPtr account, char hedge, OrderConditionType condition, int32_t traded);
    // Status text of column 8030.
    const wchar_t* statusText() const;
    // "a : b : c" of one number a leg.
    const wchar_t* perLegText(ItemTextColor& cell, int64_t (*value)(const ArbSmartOrder&, uint32_t)) const;

    mutable std::shared_mutex m_legLock;
    std::vector<ArbLegOrderInfo> m_legs;
    std::set<int32_t> m_dposIds;
    std::shared_ptr<OrderRuleSplit> m_splitRule;
    std::shared_ptr<ArbCodeInfo> m_arb;  // looked up once; not saved
    HedgeTypes m_hedgeTypes;
    mutable std::once_flag m_hedgeTextOnce;
    mutable std::wstring m_hedgeText;
    AccKeys m_accounts;
    std::wstring m_accountsText;
    mutable std::once_flag m_formulaOnce;
    mutable std::optional<ArbFormula> m_formula;
    std::atomic<int32_t> m_triggerId{0};
};

using ArbSmartOrderRef = std::shared_ptr<ArbSmartOrder>;

// Legs are sent together.
class ArbSmartOrderNoPriority final : public ArbSmartOrder {
public:
    static constexpr uint16_t kType = 336;
    using ArbSmartOrder::ArbSmartOrder;
    uint16_t getType() const override { return kType; }
    std::shared_ptr<ArbSmartOrderPart> newArbSmartOrderPart(const SmartOrderRef& parent) override;
};

// The priority leg goes first; the others follow its fills.
class ArbSmartOrderPriority final : public ArbSmartOrder {
public:
    static constexpr uint16_t kType = 337;
    ArbSmartOrderPriority(const ArbInsertOrderInfoEx& request, uint32_t priorityLeg);
    explicit ArbSmartOrderPriority(const JValue& obj);
    uint16_t getType() const override { return kType; }
    // "31" first, then everything of the spread order.
    void save_rr(JObjMut& obj) const override;
    std::shared_ptr<ArbLegSmartOrder> newArbLegSmartOrder(const SmartOrderRef& part, uint32_t legIndex, uint32_t ratio,
                                                          const AccKey& account, const CodeKey& legCode,
                                                          const InsertOrderInfo& info) override;
    std::shared_ptr<ArbSmartOrderPart> newArbSmartOrderPart(const SmartOrderRef& parent) override;
    std::optional<uint32_t> getPriorityLeg() const override { return m_priorityLeg; }

private:
    uint32_t m_priorityLeg = 0;
};

// A spread order, new or reloaded; 336 or 337 by "o0" (else a record and none).
ArbSmartOrderRef newArbSmartOrder(const JValue& obj);
// A spread order of a request: the priority variant when it names a leg.
ArbSmartOrderRef newArbSmartOrder(const ArbInsertOrderInfoEx& request);

// An order of one account in one leg instrument, placed against a spread
// position to fill its missing legs (3340) or close what a leg runs ahead by
// (3341). Its trades go to that spread position, not to the account's own.
class RCArbSmartOrder final : public AccSmartOrder {
public:
    static constexpr uint16_t kType = 344;

    // An empty key without a position.
    RCArbSmartOrder(const ArbPosKeyView* position, const InsertOrderInfoEx& request, uint32_t logType);
    explicit RCArbSmartOrder(const JValue& obj);

    uint16_t getType() const override { return kType; }
    // Its bases' keys and "apk".
    void save_rr(JObjMut& obj) const override;
    void onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    void onFinished_rw() override;
    const ArbPosKey& getArbPosKey() const { return m_key; }

private:
    ArbPosKey m_key;
};
