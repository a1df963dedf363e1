#pragma once
// The containers of a grid strategy and their grid orders. The grid sits
// below the account node; each child is one grid order with its own order
// parameters, below which the rules after the grid rule build the chain down
// to the final order. A fill of a grid order is answered by the grid during
// the climb of its trade report, before the grid looks at whether the order
// finished, so a follow-up is in the list when the filled order leaves it.
//
// Part mode (257) answers every trade with its own follow-up; full mode
// (258) collects a layer's trades per base price until the user's volume has
// traded, then lays the next layer at once. Finished grid orders leave the
// list in part mode; in full mode they stay until the next layer replaces
// them.
//
// Everything runs under the root lock held exclusively; the list lock guards
// only the child list. The rule is the root package's own copy, shared here
// so that a grid released late never reads a rule that is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"

class GridStrategyRule;

// A grid order: a one-child node with its own parameters.
class SubGridStrategyOrderBase : public OneChildSmartOrderBaseT<SmartOrderExBase> {
public:
    using OneChildSmartOrderBaseT::OneChildSmartOrderBaseT;
};

class SubGridStrategyOrder_Part : public SubGridStrategyOrderBase {
public:
    static constexpr uint16_t kType = 259;

    SubGridStrategyOrder_Part(const InsertOrderInfo& info, const std::shared_ptr<SmartOrderBase>& parent,
                              uint32_t loop);
    // The one-child keys, then "c" (0 unless a non-negative integer).
    SubGridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    // The grid order whose fills end the grid: a closing order of the last
    // loop (in a two-way grid, on the user's side). Opening orders never are.
    bool isLastOrder_s() const;
    uint32_t getLoop() const { return m_loop; }

private:
    uint32_t m_loop = 0;  // the loops still to run when it was made
};

class SubGridStrategyOrder_All : public SubGridStrategyOrderBase {
public:
    static constexpr uint16_t kType = 260;
    using SubGridStrategyOrderBase::SubGridStrategyOrderBase;
    uint16_t getType() const override { return kType; }
};

class GridStrategyOrderBase : public SmartOrdersBase {
public:
    GridStrategyOrderBase(const std::shared_ptr<SmartOrderBase>& parent, std::shared_ptr<const GridStrategyRule> rule);
    // The container keys, "gos1" and "gos0"; the rule from the root's
    // package (a record without one: such a grid makes no follow-ups).
    GridStrategyOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    // The container's keys, then "gos1" and "gos0".
    void save_rr(JObjMut& obj) const override;
    // 8115: the loop progress "{done}/{loops}", "{done}/连续" without end.
    const wchar_t* getText(int field, ItemTextColor& cell) const override;
    // Notes a cancelled grid order's id; takes the error, cancelled and
    // accepted bits; placed once every grid order is.
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    // A grid order that ended cancelled or in error stops the whole root;
    // the grid finishes once nothing is left that has not ended.
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;
    // Turns each grid order's open orders into closing orders.
    void closeAll_rw(bool closeFlag, uint32_t logType) override;
    // The price tick, then the one grid order's chain.
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;

    // Every grid order ended (or none is left).
    bool childrenEnded_s() const;
    virtual uint32_t getLoopsDone_s() const = 0;
    // Whether the grid ran to its planned end.
    virtual bool isCompleted_s() const;

    const std::shared_ptr<const GridStrategyRule>& getRule() const { return m_rule; }
    double getPriceTick() const { return m_tick; }
    const std::vector<int32_t>& getCancelledIds() const { return m_cancelled; }
    // Whether the grid stopped its root: no follow-up comes after that.
    bool hasStoppedRoot() const { return m_stoppedRoot; }

protected:
    // What a base price look-up failed on; the text went to the user's log.
    enum class PriceFailure { None, MarketOrder, NoTradePrice, UnknownType, Invalid };
    // The base price of a fill by the rule's base price type.
    std::optional<double> basePrice(const TradedInfo& trade, const OrderInfo& order, PriceFailure& failure) const;
    // The order record of the trade; none after the user's record.
    std::shared_ptr<OrderInfo> orderOfTrade(const TradedInfo& trade) const;
    // The rule index after the grid rule in the root's package; none
    // without root or rule (recorded).
    std::optional<size_t> ruleIndexAfterGrid(const RulePackage*& package) const;
    // The account node the final order reports to.
    static AccSmartOrderBase* ownerOf(FinalOrderBase& final);

private:
    std::shared_ptr<const GridStrategyRule> m_rule;
    double m_tick = 0;
    std::vector<int32_t> m_cancelled;  // account order ids, under the root lock
    bool m_stoppedRoot = false;        // under the root lock
};

class GridStrategyOrder_Part : public GridStrategyOrderBase {
public:
    static constexpr uint16_t kType = 257;

    GridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent, std::shared_ptr<const GridStrategyRule> rule);
    // The grid's keys, then "gsp0" (a one-number array).
    GridStrategyOrder_Part(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    // A follow-up for each trade of a grid order that is not the last.
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    // A finished grid order leaves the list, its loop number kept.
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;
    // The first grid order: the user's opening order.
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;
    uint32_t getLoopsDone_s() const override;
    bool isCompleted_s() const override;

    // Turns the filled order's parameters into its follow-up's; may lower
    // the loop number. False after a record when there is none to make.
    bool adjustOrderInfo_rw(InsertOrderInfo& info, const TradedInfo& trade, const OrderInfo& order, uint32_t& loop);
    uint32_t getRemainingLoops() const { return m_remaining; }

private:
    void _onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade);

    uint32_t m_remaining = 0;
};

class GridStrategyOrder_All : public GridStrategyOrderBase {
public:
    static constexpr uint16_t kType = 258;

    // The traded lots of a layer at one base price.
    struct PriceLevel {
        uint32_t volume = 0;
        double price = 0;
    };

    GridStrategyOrder_All(const std::shared_ptr<SmartOrderBase>& parent, std::shared_ptr<const GridStrategyRule> rule);
    // The grid's keys, then "goa1", "c" and the levels of "goa0" (a repeated
    // price keeps its first level).
    GridStrategyOrder_All(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    // Collects the trade in the layer; a complete layer lays the next.
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;
    uint32_t getLoopsDone_s() const override;
    bool isCompleted_s() const override;

    // Ascending by price, one level per price.
    const std::vector<PriceLevel>& getLevels() const { return m_levels; }
    uint32_t getLayerTraded() const { return m_layerTraded; }
    uint32_t getRemainingLoops() const { return m_remaining; }

private:
    void _onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade);
    // Whether a layer follows the complete one the trade ended.
    bool nextLayerFollows(const TradedInfo& trade);
    void layNextLayer_rw(FinalOrderBase& final, const OrderInfo& order, bool opening);
    void addToLevel(double price, uint32_t volume);

    std::vector<PriceLevel> m_levels;
    uint32_t m_layerTraded = 0;
    uint32_t m_remaining = 0;
};
