#pragma once
// Nodes with many children: the pieces of a split order, the levels of a
// line, the legs of a spread part. A container keeps its children in the
// order they were added, under a list lock of its own; the children and
// every `_rw` operation are guarded by the root lock as everywhere else.
//
// The list lock guards only the list. Operations that call children while
// holding it (cancel, close, building, loading, frozen volume) must never meet
// a child that takes this container's list lock exclusively; the others work
// on a copy, so that no child runs under the list lock.
//
// Children hold their parent, so a container breaks its downward links in
// `release`: the list is emptied there, not in the destructor, which would
// never run while the children keep their parent alive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/Order/SmartOrderBase.h"

class AccSmartOrderBase;
class JObjMut;
class JValue;

// A list of children and what runs over all of them, in list order. A copy
// of a container's list is one of these; it owns nothing.
class SmartOrderBasesReader {
public:
    SmartOrderBasesReader() = default;
    explicit SmartOrderBasesReader(std::vector<SmartOrderRef> orders) : m_orders(std::move(orders)) {}

    const std::vector<SmartOrderRef>& orders() const& { return m_orders; }
    // From a copy about to go (getOrders().orders() in a loop): the list itself.
    std::vector<SmartOrderRef> orders() && { return std::move(m_orders); }
    size_t size() const { return m_orders.size(); }
    bool empty() const { return m_orders.empty(); }
    // The child at `index`; empty past the end.
    SmartOrderRef at(size_t index) const { return index < m_orders.size() ? m_orders[index] : nullptr; }
    // The position of a child; -1 when it is not in the list.
    int indexOf(const SmartOrderBase& child) const;

    // The sum of the children's frozen volumes; unknown as soon as one is.
    std::optional<int32_t> getFrozenVolume_rs() const;
    void stop_rw() const;
    void pause_rw() const;
    // In list order until a child refuses (false then).
    bool resume_rw(uint32_t logType) const;
    void closeAll_rw(bool closeFlag, uint32_t logType) const;
    // Every child ended (an empty list has).
    bool isEnd_s() const;
    bool hasSentOrder_s() const;

protected:
    std::vector<SmartOrderRef> m_orders;
};

// The owned child list of a container.
class SmartOrderBases : public SmartOrderBasesReader {
public:
    SmartOrderBases() = default;
    SmartOrderBases(const SmartOrderBases&) = delete;
    SmartOrderBases& operator=(const SmartOrderBases&) = delete;
    ~SmartOrderBases() { clear(); }

    void add(SmartOrderRef child) { m_orders.push_back(std::move(child)); }
    // False, with a record, when the child is not in the list.
    bool erase(const SmartOrderBase& child);
    // Releases every child and empties the list.
    void clear();
    // Takes the list out, leaving this one empty.
    std::vector<SmartOrderRef> takeAll() { return std::move(m_orders); }
    // Rebuilds the children of "obs0" below `parent`, in order; stops at the
    // first that does not rebuild (false, the ones before it kept).
    bool loadOrder(AccSmartOrderBase& accNode, const SmartOrderRef& parent, const JValue& obj);
};

// A node of class B with a child collection C under its own list lock.
template <class B, class C>
class _LockSmartOrdersBaseT : public B {
public:
    using B::B;

    // Builds each child's chain from the package's rules from `ruleIndex` on;
    // false at the first child that builds none.
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;

protected:
    std::shared_mutex& listLock() const { return m_listLock; }
    C& ordersUnsafe() { return m_orders; }
    const C& ordersUnsafe() const { return m_orders; }

private:
    mutable std::shared_mutex m_listLock;
    C m_orders;
};

// A container whose children run together: every child starts at once.
class SmartOrdersBase : public _LockSmartOrdersBaseT<SmartOrderBase, SmartOrderBases> {
public:
    using _LockSmartOrdersBaseT::_LockSmartOrdersBaseT;

    // Appends a child made with this container as its parent.
    void addOrder(SmartOrderRef child);
    // Takes a child out of the list; a child not in it is recorded.
    bool erase(const SmartOrderBase& child);
    // A copy of the child list, taken under the list lock held shared.
    SmartOrderBasesReader getOrders() const;
    size_t getOrderCount() const;

    // The node keys, then "obs0" with each child's object.
    void save_rr(JObjMut& obj) const override;
    void release() override;
    std::optional<int32_t> getFrozenVolume_rs() const override;
    bool hasSentOrder_s() const override;
    bool doOrder_rw(uint32_t logType) override;
    // Every child is asked, also after one refused: a refusal must not leave
    // the later orders working unasked. False when any refused.
    bool cancelOrder_rw(uint32_t logType) override;
    bool changeOrderToClose_rw(bool cancelOpening, uint32_t logType) override;
    void stop_rw() override;
    void pause_rw() override;
    bool resume_rw(uint32_t logType) override;
    void closeAll_rw(bool closeFlag, uint32_t logType) override;
    bool loadOrder(AccSmartOrderBase& accNode, const JValue& obj) override;

    // Takes the error, cancelled and accepted bits of the reporting child;
    // placed once every child is.
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    // Finished once every child is; all traded when every child was.
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;

protected:
    // The bits a container takes over from a child that reported.
    void copyChildStatus(const SmartOrderBase& child);

private:
    // Asks every child under the list lock held shared, also after a refusal;
    // true when none refused.
    bool askEveryChild(const std::function<bool(SmartOrderBase&)>& ask) const;
};
