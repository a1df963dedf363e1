#pragma once
// The root part of a smart-order tree: the root lock under which every change
// of the tree runs, the root action the user controls, the instrument, the
// rules attached to the order, the log type of the tree's records and the
// finish time. It is a second base of every
// root class (RootSmartOrderT joins it with a node class) and the object the
// local store writes as one ORDERS row.
//
// The root lock is not recursive: nothing that runs under it calls start,
// resume, pause or stop of the same root. The root action is atomic so that
// the account's look-ups read it without the root lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "Halvane/LocalData/StoredObjects.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/SmartOrderBase.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeKey.h"

class AccGroup;
class ConditionRule;
class JObjMut;
class JValue;

class RootSmartOrderBase : public StoredRootOrder {
public:
    enum Action : uint8_t { kNew = 0, kRunning = 1, kPaused = 2, kStopped = 3, kCompleted = 4 };

    // What order entry hands to start_rw: 0 account root, 1 group, 2 spread.
    struct StartParam {
        int32_t kind = 0;
        const void* request = nullptr;
    };

    RootSmartOrderBase(CodeKey tradeCode, uint32_t logType) : m_tradeCode(std::move(tradeCode)), m_logType(logType) {}
    // The root part's keys "a", "rp0"-"rp2" and "rob0"; a root saved running
    // reads back paused.
    explicit RootSmartOrderBase(const JValue& obj);
    ~RootSmartOrderBase() override = default;

    // Writes the root part's keys.
    void saveRootPart(JObjMut& obj) const;
    virtual bool start_rw(const StartParam& param) = 0;
    virtual SmartOrderBase* getOrder() const = 0;
    virtual std::shared_ptr<AccGroup> getAccGroupRef() const { return nullptr; }
    virtual int32_t getAccID() const = 0;
    // The type of the first rule above 100 in the rule package (a strategy),
    // 0 for none.
    virtual int32_t getStrategyType() const { return static_cast<int32_t>(m_rulePackage.getStrategyType()); }

    const RulePackage& getRulePackage() const { return m_rulePackage; }
    // The rules the order was placed with; set before the root is shared.
    void setRulePackage(RulePackage package) { m_rulePackage = std::move(package); }

    // The condition order that placed this root, set before the start; not
    // saved. A weak link: the rule holds the root.
    void setConditionRule(std::shared_ptr<ConditionRule> rule, uint32_t ruleId);
    std::shared_ptr<ConditionRule> getConditionRule() const { return m_rule.lock(); }
    uint32_t getConditionRuleID() const { return m_ruleId; }
    // Tells the placing condition order what its order did (under the root lock).
    void onOrdering(std::wstring_view errorText);
    void onOrderTimeOut();
    // An order report passed the root: a refusal by the exchange carries its
    // reason only here. One refused as outside trading hours, under a root
    // the user placed, is offered once as a condition order.
    void onOrderReport(const OrderInfo& report);

    // Adds to a group root's total volume; other roots have none.
    virtual void addTotalVolume(int32_t volume) { (void)volume; }
    // 8038 the log type, 8109 the finish time of day; type 0 for other fields.
    virtual FieldValue getValue(int field) const;
    // 8109 as "HH:MM:SS" (empty while unfinished); others the rendering of getValue.
    virtual const wchar_t* getText(int field, ItemTextColor& cell) const;

    // The status column (8108) from the root node's flags and the root action;
    // `colour` is set to the status colour where the status has one.
    static const wchar_t* statusText(uint16_t flags, uint8_t action, uint32_t& colour);
    // The status colours, 0xAABBGGRR.
    static constexpr uint32_t kRunningColour = 0xFFD47800;
    static constexpr uint32_t kPausedColour = 0xFF00B8F0;
    static constexpr uint32_t kStoppedColour = 0xFF3C67FE;
    static constexpr uint32_t kCompletedColour = 0xFF383838;

    // Takes the root lock: action 1, then start_rw.
    bool start(const StartParam& param);
    // The caller holds the root lock exclusively. Run from new or paused,
    // pause from running (a paused root: refused quietly), stop from anything
    // but completed, complete from anything; other requests are refused with
    // an assertion record, a stop of a completed root with a plain record.
    bool setRootAction_rw(uint8_t action);
    uint8_t getRootAction() const { return m_action.load(std::memory_order_acquire); }
    // Hands the root to the local store (written within its save period and at shutdown).
    void saveLater();
    // Hands the root to the local store to be written at once on its own thread.
    void saveSoon();
    // The root's tree into the store's journal at once, on the caller's thread
    // (which holds the root lock exclusively), with the watcher a fill of it
    // made when given: one record, so that both or neither come back. True
    // without a store.
    bool writeAhead(const std::shared_ptr<StoredSPL>& spl = {});

    const CodeKey& getTradeCode() const { return m_tradeCode; }
    uint32_t getLogType() const { return m_logType; }
    int64_t getFinishTime() const { return m_finishTime.load(); }

    // ---- StoredRootOrder ----
    int32_t getID() const override { return getOrder()->getID(); }
    int32_t getAccGroupID() const override { return getAccID(); }
    bool isMainOrderReleased() const override { return getOrder()->isReleased(); }
    std::shared_mutex& rootLock() const override { return m_lock; }
    void save(JObjMut& obj) const override { getOrder()->save_rr(obj); }

protected:
    void stampFinish();
    // A spread root takes its split rule out of its package when it builds
    // its parts (under the root lock held exclusively; the store saves under
    // it held shared).
    RulePackage& rulePackage_rw() { return m_rulePackage; }

private:
    mutable std::shared_mutex m_lock;
    std::atomic<uint8_t> m_action{kNew};
    std::atomic<int64_t> m_finishTime{0};
    CodeKey m_tradeCode;
    RulePackage m_rulePackage;  // changed only under the root lock held exclusively once shared
    uint32_t m_logType = 0;
    std::weak_ptr<ConditionRule> m_rule;  // set once before the start, read under the root lock
    uint32_t m_ruleId = 0;
    std::atomic<bool> m_outOfHoursOffered{false};
};

// A root class: node class T joined with the root part.
template <class T>
class RootSmartOrderT : public T, public RootSmartOrderBase {
public:
    template <class... Args>
    RootSmartOrderT(CodeKey tradeCode, uint32_t logType, Args&&... args)
        : T(std::forward<Args>(args)...), RootSmartOrderBase(std::move(tradeCode), logType) {}
    template <class... Args>
    explicit RootSmartOrderT(const JValue& obj, Args&&... args)
        : T(std::forward<Args>(args)...), RootSmartOrderBase(obj) {}

    SmartOrderBase* getOrder() const override { return const_cast<RootSmartOrderT*>(this); }
    int32_t getID() const override { return T::getID(); }
    CodeKey getTradeCodeKey() const override { return getTradeCode(); }
    std::shared_ptr<RootSmartOrderBase> getRootRef() const override {
        // Shares the ownership of the whole root object.
        auto self = std::const_pointer_cast<SmartOrderBase>(this->shared_from_this());
        return std::shared_ptr<RootSmartOrderBase>(self, const_cast<RootSmartOrderT*>(this));
    }
    int32_t getRootID() const override { return this->getID(); }
    uint32_t getLogType() const override { return RootSmartOrderBase::getLogType(); }
    std::shared_ptr<AccGroup> getAccGroupRef() const override { return RootSmartOrderBase::getAccGroupRef(); }
    std::optional<int32_t> getFrozenVolume_rs() const override {
        if (this->getFlags() & SmartOrderBase::kWaitTrigger) return this->getInsertOrderInfo().volume;
        const uint8_t action = getRootAction();
        if (action == kStopped || action == kCompleted) return 0;
        return T::getFrozenVolume_rs();
    }
    void onFinished_rw() override {
        T::onFinished_rw();
        setRootAction_rw(kCompleted);
        stampFinish();
    }
    void onOrderTimeOutRoute_rw(SmartOrderBase& child, FinalOrderBase& final) override {
        T::onOrderTimeOutRoute_rw(child, final);
        onOrderTimeOut();
    }
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override {
        T::onRtnOrder_rw(child, final, report);
        onOrderReport(report);
    }
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override {
        T::onRtnTrade_rw(child, final, trade);
        onOrdering({});
    }
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override {
        const bool finished = T::onSubOrderFinished_rw(child, errorId, errorText);
        onOrdering(errorText);
        return finished;
    }
    FieldValue getValue(int field) const override {
        if (field == 8108) {
            uint32_t colour = 0;
            return FieldValue::ofWText(statusText(this->getFlags(), getRootAction(), colour));
        }
        if (field == 8038 || field == 8109) return RootSmartOrderBase::getValue(field);
        return T::getValue(field);
    }
    const wchar_t* getText(int field, ItemTextColor& cell) const override {
        if (field == 8108) {
            uint32_t colour = cell.color;
            cell.set(FieldValue::ofWText(statusText(this->getFlags(), getRootAction(), colour)));
            cell.color = colour;
            return cell.text;
        }
        if (const wchar_t* text = RootSmartOrderBase::getText(field, cell)) return text;
        return T::getText(field, cell);
    }

    // Under the root lock: action 3, stop, then queued for saving.
    void stop() {
        {
            std::unique_lock lock(rootLock());
            if (!setRootAction_rw(kStopped)) return;
            this->stop_rw();
        }
        saveLater();
    }
    void pause() {
        {
            std::unique_lock lock(rootLock());
            if (!setRootAction_rw(kPaused)) return;
            this->pause_rw();
        }
        saveLater();
    }
    bool resume(uint32_t logType) {
        {
            std::unique_lock lock(rootLock());
            // A released tree has no children left to send: nothing can run again.
            if (this->isReleased()) {
                VX_ASSERT_FAIL();
                return false;
            }
            if (!setRootAction_rw(kRunning) || !this->resume_rw(logType)) {
                VX_ASSERT_FAIL();
                return false;
            }
        }
        saveLater();
        return true;
    }
};
