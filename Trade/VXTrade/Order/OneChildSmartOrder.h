#pragma once
// Nodes that carry their own copy of the order parameters ("e"), nodes that
// also carry their own instrument and account ("a", "r": the head of a chain
// that trades another instrument than its root), and nodes that hand their
// work to exactly one child ("pso0"). A one-child node finishes with its
// child and takes the child's final flags.
//
// The child holder has no lock of its own: it changes only under the root
// lock held exclusively, and is read under it held at least shared.

#include <memory>
#include <utility>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/SmartOrderBase.h"
#include "Trade/VXTrade/TradeDataType.h"

// A node of class B with its own parameters, which it may change without
// touching its parent's.
template <class B>
class SmartOrderExBaseT : public B {
public:
    // A new node; a volume of 0 is recorded and kept.
    SmartOrderExBaseT(const InsertOrderInfo& info, const std::shared_ptr<SmartOrderBase>& parent);
    // A node from its saved object; the parameters from "e".
    SmartOrderExBaseT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    // "e", then the node keys.
    void save_rr(JObjMut& obj) const override;
    InsertOrderInfo& getInsertOrderInfo() override { return m_info; }
    const InsertOrderInfo& getInsertOrderInfo() const override { return m_info; }
    InsertOrderInfo& insertOrderInfo() { return m_info; }
    // The node's own columns first, then those of its parameters.
    FieldValue getValue(int field) const override;
    const wchar_t* getText(int field, ItemTextColor& cell) const override;

protected:
    InsertOrderInfo m_info;
};

class SmartOrderExBase : public SmartOrderExBaseT<SmartOrderBase> {
public:
    using SmartOrderExBaseT::SmartOrderExBaseT;
};

// A node with its own parameters, instrument and account: the nodes below it
// trade that instrument for that account, whatever their root trades.
template <class B>
class SmartOrderFullBaseT : public SmartOrderExBaseT<B> {
public:
    SmartOrderFullBaseT(const AccKey& account, CodeKey tradeCode, const InsertOrderInfo& info,
                        const std::shared_ptr<SmartOrderBase>& parent);
    // From the saved object: the instrument from "a", the account from "r" (0 when missing).
    SmartOrderFullBaseT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    // "e", the node keys, "a" (when set), "r".
    void save_rr(JObjMut& obj) const override;
    CodeKey getTradeCodeKey() const override { return m_tradeCode; }
    // None when the account no longer exists.
    std::shared_ptr<AccountBase> getAccRef() const override;
    int32_t getAccountID() const { return m_accountId; }

private:
    CodeKey m_tradeCode;
    int32_t m_accountId = 0;
};

template <class B>
class OneChildSmartOrderBaseT : public B {
public:
    using B::B;

    const SmartOrderRef& getChild() const { return m_child; }
    // Installs the child; a child already there is replaced after a record.
    void setOrder(SmartOrderRef child) {
        if (m_child) VX_ASSERT_FAIL();
        m_child = std::move(child);
    }

    void save_rr(JObjMut& obj) const override {
        B::save_rr(obj);
        saveChild(obj);
    }
    void release() override {
        B::release();
        if (SmartOrderRef child = std::move(m_child)) child->release();
    }
    std::optional<int32_t> getFrozenVolume_rs() const override {
        return m_child ? m_child->getFrozenVolume_rs() : std::nullopt;
    }
    bool hasSentOrder_s() const override { return m_child && m_child->hasSentOrder_s(); }
    bool doOrder_rw(uint32_t logType) override {
        if (!m_child) {
            VX_ASSERT_FAIL();
            return false;
        }
        return m_child->doOrder_rw(logType);
    }
    bool changeOrderToClose_rw(bool cancelOpening, uint32_t logType) override {
        if (!m_child) {
            VX_ASSERT_FAIL();
            return false;
        }
        return m_child->changeOrderToClose_rw(cancelOpening, logType);
    }
    bool cancelOrder_rw(uint32_t logType) override {
        if (!m_child) {
            VX_ASSERT_FAIL();
            return false;
        }
        return m_child->cancelOrder_rw(logType);
    }
    void stop_rw() override {
        if (m_child) m_child->stop_rw();
    }
    void pause_rw() override {
        if (m_child) m_child->pause_rw();
    }
    bool resume_rw(uint32_t logType) override { return m_child && m_child->resume_rw(logType); }
    // The chain of the package's rules from `ruleIndex` on becomes the child
    // (no close fitting); true when there is one.
    bool genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) override;
    bool loadOrder(AccSmartOrderBase& accNode, const JValue& obj) override;

protected:
    // "pso0" with the child's object; a running node without child is a fault.
    void saveChild(JObjMut& obj) const;

private:
    SmartOrderRef m_child;
};

// The plain carrier of the rest of a chain, between the orders of two rules.
class OneChildSmartOrderEx : public OneChildSmartOrderBaseT<SmartOrderExBase> {
public:
    static constexpr uint16_t kType = 19;
    using OneChildSmartOrderBaseT::OneChildSmartOrderBaseT;
    uint16_t getType() const override { return kType; }
};

// The head of a chain for its own instrument and account ("pso0" after "r").
class OneChildSmartOrderFull : public OneChildSmartOrderBaseT<SmartOrderFullBaseT<SmartOrderBase>> {
public:
    static constexpr uint16_t kType = 27;
    using OneChildSmartOrderBaseT::OneChildSmartOrderBaseT;
    uint16_t getType() const override { return kType; }
};
