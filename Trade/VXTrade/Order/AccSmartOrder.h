#pragma once
// The account node of a tree, where one account's orders are accounted for:
// every final order below reports to it, it lists the exchange orders placed
// for it and counts the traded volume once per trade id. AccSmartOrder is the
// root order of one account: the order that order entry builds for a single
// account, and the root an account builds when it adopts a foreign order.
//
// The recorder's order-id lists are read by other threads under its own lock;
// everything else changes under the root lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"

class AccountBase;
class FinalOrderBase;
class OrderInfo;
class TradedInfo;

// The exchange orders and trades recorded below an account node.
class AccOrderRecorder {
public:
    // Records one report of a final order's exchange order.
    void onRtnOrder(const FinalOrderBase& final, const OrderInfo& report);
    // True when the trade id was new and counted.
    bool onTraded(const TradedInfo& trade);

    std::deque<int32_t> getOrderIds() const;
    std::deque<int32_t> getRevocableOrderIds() const;
    int32_t getOrderedVolume() const;
    int32_t getTradedVolume() const { return m_tradedVolume; }

    // "d", "aor0", "n".
    void save(JObjMut& obj) const;
    void load(const JValue& obj);

private:
    mutable std::shared_mutex m_lock;  // the two id lists and the counted volume
    // Vectors, not deques: a root is built for every order sent, and an empty
    // vector allocates nothing, where each deque took two blocks at once.
    std::vector<int32_t> m_orderIds;  // newest first
    std::vector<int32_t> m_revocableIds;
    std::set<int32_t> m_countedOrigins;
    int32_t m_orderedVolume = 0;
    std::set<std::string> m_tradedIds;  // under the root lock
    std::string m_lastTradedId;
    int32_t m_tradedVolume = 0;
};

class AccSmartOrderBase : public OneChildSmartOrderBaseT<SmartOrderExBase> {
public:
    AccSmartOrderBase(const InsertOrderInfo& info, int32_t accountId);
    explicit AccSmartOrderBase(const JValue& obj);
    // An account node below another node (a member's part of a group order).
    AccSmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const InsertOrderInfo& info, int32_t accountId);
    AccSmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    void save_rr(JObjMut& obj) const override;
    std::shared_ptr<AccountBase> getAccRef() const override;
    int32_t getAccountID() const { return m_accountId; }

    // Builds the chain below this node from a rule package, from its first
    // rule on (close orders first when the order needs them, then the rule
    // orders, then the final order); true when there is a child.
    virtual bool genOrder_rw(const RulePackage& package);
    // The same with the package of the tree's root.
    bool genOrder_rw();
    // Every final order below after it routed a report.
    virtual void onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report);
    // Every trade of a final order below; true when it was new and counted.
    virtual bool onFinalTraded(const TradedInfo& trade);

    const AccOrderRecorder& recorder() const { return m_recorder; }

private:
    int32_t m_accountId = 0;
    AccOrderRecorder m_recorder;
};

class AccSmartOrder : public RootSmartOrderT<AccSmartOrderBase> {
public:
    static constexpr uint16_t kType = 1;

    // A new order for the account of the request's selection.
    AccSmartOrder(const InsertOrderInfoEx& request, uint32_t logType);
    // A root rebuilt from its saved object (its child by loadOrder afterwards).
    explicit AccSmartOrder(const JValue& obj);
    // Adopts an exchange order of the account that no order of ours holds.
    AccSmartOrder(const AccountBase& account, const OrderInfo& order, uint32_t logType);

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    // The root's text; else a strategy rule's (type above 100); else, for
    // 8115, the child's.
    const wchar_t* getText(int field, ItemTextColor& cell) const override;
    void onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) override;
    bool onFinalTraded(const TradedInfo& trade) override;

    bool start_rw(const StartParam& param) override;
    int32_t getAccID() const override;

    // The stop parameters the order carries ("ao0"); none when it has none.
    const std::shared_ptr<const OrderSPLInfo>& getSPLInfo() const { return m_splInfo; }

private:
    // Hands an opening fill to the account's stop watchers.
    void addSPLOnFill(const TradedInfo& trade);

    std::shared_ptr<const OrderSPLInfo> m_splInfo;  // set at construction, never changed
};

using AccSmartOrderRef = std::shared_ptr<AccSmartOrder>;
