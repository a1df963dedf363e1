#pragma once
// A condition order: an order held back until its condition holds (a price,
// the opening or a phase of its product, a time of day, or the user's own
// command), then sent once through order entry. After firing it stays,
// finished, with the outcome of its order.
//
// Always owned by a shared pointer: its triggers hold weak references and the
// root it places a strong one. The order parameters below are filled before
// the rule enters the registry; afterwards only the condition-order editor
// writes them, on a paused rule and under the rule lock. `state` is atomic so
// that the registry reads it without the rule lock: the registry never takes
// a rule lock under its own (a rule takes the registry lock under its own
// when its state changes). The outcome fields are written by the placed root
// under the root's lock and read by the grids without it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Halvane/LocalData/StoredObjects.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXBase.h"
#include "Trade/VXTrade/Account/SelAccGroupKey.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeKey.h"

class JObjMut;
class JValue;
class OrderInfo;
class RootSmartOrderBase;
class SelAccGroupBase;
struct InsertOrderInfo;

class ConditionRule : public StoredCondition, public std::enable_shared_from_this<ConditionRule> {
public:
    enum State : uint8_t { kNone = 0, kRunning = 1, kPaused = 2, kStopped = 3 };
    enum TriggerType : uint8_t {
        kTriggerPrice = 1,        // "价格触发"
        kTriggerOpen = 2,         // "开盘触发"
        kTriggerTime = 3,         // "时间触发"
        kTriggerPreOrder = 4,     // "预埋单": only orderNow sends it
        kTriggerCallAuction = 5,  // "集合竞价时触发"
        kTriggerContinuous = 6,   // "连续交易时触发"
    };
    enum Validity : uint8_t { kValidToday = 0, kValidAlways = 1, kValidNone = 2 };
    enum OrderResult : uint8_t { kResultNone = 0, kResultPlaced = 1, kResultFailed = 2 };
    enum Compare : uint8_t { kGreaterEqual = 1, kLessEqual = 2 };

    static constexpr int32_t kSoundFired = 9;
    // The outcome of a firing whose stored state could not be written.
    static constexpr const wchar_t* kFireNotSaved = L"条件单状态未能保存，未下单";

    // An empty rule of an account or group; the editor and the import fill it.
    explicit ConditionRule(const SelAccGroupKey& key);
    // A rule sending these order parameters for the account or group.
    ConditionRule(const std::shared_ptr<SelAccGroupBase>& acc, const CodeKey& code, const InsertOrderInfo& info,
                  uint8_t triggerType, uint8_t validity, uint32_t tradingDay);
    // A rule sending what is left of an exchange order: its volume less what
    // traded, closing today's position first when it closed today's.
    ConditionRule(const std::shared_ptr<SelAccGroupBase>& acc, const OrderInfo& order, uint8_t triggerType,
                  uint8_t validity, uint32_t tradingDay);
    ConditionRule(const ConditionRule&) = delete;
    ConditionRule& operator=(const ConditionRule&) = delete;

    // A rule from its stored form (what save writes); a rule stored running
    // reads back paused, remembering that it was left running. Null, with a
    // record, for a form without "cr0".
    static std::shared_ptr<ConditionRule> load(const JValue& obj, uint32_t tradingDay);
    // The stored state is the one the trader left (getLeftState), not a
    // suspension of the shutdown or of the editor.
    void save(JObjMut& obj) const override;

    // ---- what the user does ----
    // Arms the trigger and leaves it running; "" or the reason it cannot.
    // Queued for saving (unless the start page starts it) and 1042 follows,
    // also after a failure.
    std::wstring start(int32_t logType);
    // The trader's pause: disarms a running rule (a paused one stays as it
    // is), leaves it paused and queues it for saving.
    void pause(int32_t logType);
    // Disarms a running rule for a while (the shutdown, the editor) without
    // changing what the trader left: what is stored stays, nothing is queued.
    void suspend(int32_t logType);
    // Arms a paused rule again (a running one: nothing to do) and queues it.
    std::wstring resume();
    // "立即下单": sends now whatever the trigger; false when it was sent already.
    bool orderNow();

    // ---- what the placed root tells ----
    // After each report, trade or finished child passing the root (with the
    // child's error text, else empty), and when its order timed out. The
    // caller holds the root's lock.
    void onOrdering_rs(std::wstring_view errorText);
    void onOrderTimeout_rs();
    // Links the root this rule placed; called once, before the root starts.
    void setRootOrder(const std::shared_ptr<RootSmartOrderBase>& root);

    // Marks the rule deleted (once) and queues it for saving.
    void setDeleted();
    // Queues the rule with the local store for its periodic write.
    void saveLater();
    // The early write of this rule alone (ConditionRules::writeNow).
    bool saveNow();
    bool isDeleted() const override { return m_deleted.load(std::memory_order_acquire); }
    // Past its validity on the current trading day.
    bool isExpired() const;

    // The one-line description; formatting a rule with "{}" gives the same.
    void getDescribe(std::wstring& text) const;
    std::wstring getDescribe() const;

    // Report values, the grid cell with the state colour and the export line.
    FieldValue getValue(int field) const;
    const wchar_t* getCell(int field, ItemTextColor& cell) const;
    std::wstring toHistoryLine() const;
    // The state colours of the grid, 0xAARRGGBB.
    static constexpr uint32_t kColourRunning = 0xFFD47800;
    static constexpr uint32_t kColourPaused = 0xFF00B8F0;
    static constexpr uint32_t kColourOther = 0xFF000000;

    // ---- key and state ----
    int32_t getID() const override { return m_id; }
    int64_t getCreateTime() const { return m_createTime; }
    // The registry stamps a new rule before anyone else sees it.
    void setKey(int32_t id, int64_t createTime) {
        m_id = id;
        m_createTime = createTime;
    }
    int32_t getTradingDay() const override { return static_cast<int32_t>(tradingDay); }
    uint8_t getValidity() const override { return validity; }
    std::shared_mutex& ruleLock() const override { return m_lock; }
    uint8_t getState() const override { return m_state.load(std::memory_order_acquire); }
    // Only the registry's _setRuleState (and tests placing a rule) write it.
    void setState(uint8_t state) { m_state.store(state, std::memory_order_release); }
    // The state the trader left it in: running or paused by their hand (or
    // stopped once it fired). It differs from getState while the rule is
    // suspended, and after loading a rule that was left running. It is what
    // is stored and what the start page restores.
    uint8_t getLeftState() const { return m_leftState.load(std::memory_order_acquire); }
    void setLeftState(uint8_t state) { m_leftState.store(state, std::memory_order_release); }
    const SelAccGroupKey& getAccGroupKey() const { return accGroupKey; }
    // The log type of the last start, pause or fire.
    int32_t getLastLogType() const { return m_logType.load(std::memory_order_relaxed); }

    int32_t getTriggerID() const;
    int64_t getOrderTime() const { return m_orderTime.load(std::memory_order_acquire); }
    uint32_t getOrderLID() const { return m_orderLID.load(std::memory_order_acquire); }
    uint8_t getOrderResult() const { return m_orderResult.load(std::memory_order_acquire); }
    std::wstring getMessage() const;
    std::shared_ptr<RootSmartOrderBase> getRootOrder() const;

    // The price type of a limit price ("限价").
    static constexpr uint8_t kPriceTypeLimit = static_cast<uint8_t>(3);

    // Texts of the enumerations.
    static const wchar_t* triggerTypeText(uint8_t type);
    static const wchar_t* compareText(uint8_t compare);

    // ---- the order it sends (once shared: written by the editor alone, under the lock) ----
    uint32_t tradingDay;
    SelAccGroupKey accGroupKey;
    uint8_t validity = kValidToday;
    CodeKey codeKey;
    char hedge = 0;
    double price = INVALID_VALUE;  // only for price type 3 ("限价")
    uint8_t priceType = 0;
    uint32_t volume = 0;
    char direction = 0;
    char offset = 0;
    uint8_t triggerType = 0;
    uint8_t triggerPriceType = 5;  // "最新价"
    uint32_t triggerCount = 0;     // consecutive qualifying quotes
    uint8_t compareType = kGreaterEqual;
    double triggerPrice = INVALID_VALUE;
    uint32_t triggerTime = 0;  // HHMMSS
    uint32_t takeProfit = 0;
    uint32_t stopLoss = 0;
    uint32_t stopLossFloat = 0;
    uint8_t stopLossPriceType = 2;    // "对手价"
    uint8_t takeProfitPriceType = 2;  // "对手价"
    RulePackage rulePackage;

private:
    friend class ConditionRules;

    // The caller holds the rule lock.
    std::wstring startUnsafe(int32_t logType);
    // Disarms the trigger; a time trigger's id comes back for removeTimeTrigger
    // after the lock is released.
    int32_t stopTriggerUnsafe(int32_t logType);
    static void removeTimeTrigger(int32_t id);
    // A trigger fired (any thread; the rule may have been paused meanwhile).
    void onTriggered();
    void doOrder(int32_t logType);
    // Disarms a running rule and sets it paused; false when it was not running.
    bool pauseUnsafe(int32_t logType, int32_t& timeTrigger);
    // The account's or group's name for its log records; empty when gone.
    std::wstring logSource() const;
    // A user record of the description after `prefix`, cut at the log's 255 characters.
    void logDescribe(int32_t logType, std::wstring_view prefix) const;
    void appendCondition(std::wstring& text, int decimals) const;
    void setFailure(std::wstring_view message);
    std::function<void()> triggerCallback();

    mutable std::shared_mutex m_lock;
    int64_t m_createTime = 0;
    int32_t m_id = 0;
    std::atomic<bool> m_deleted{false};
    std::atomic<uint8_t> m_state{kPaused};
    std::atomic<uint8_t> m_leftState{kPaused};
    std::atomic<int32_t> m_logType{0};
    int32_t m_triggerID = 0;  // under the rule lock
    std::atomic<int64_t> m_orderTime{0};
    std::atomic<uint32_t> m_orderLID{0};
    std::atomic<uint8_t> m_orderResult{kResultNone};
    mutable std::mutex m_resultLock;  // guards the two below
    std::shared_ptr<RootSmartOrderBase> m_rootOrder;
    std::wstring m_message;
};

using ConditionRuleRef = std::shared_ptr<ConditionRule>;

// Rules by key (creation time, then id) and finished rules by order time,
// then id: three-way, an empty reference compares equal after a record.
struct CmpConditionRuleKey {
    int operator()(const ConditionRuleRef& a, const ConditionRuleRef& b) const;
};
struct CmpConditionRuleFinishedTime {
    int operator()(const ConditionRuleRef& a, const ConditionRuleRef& b) const;
};
