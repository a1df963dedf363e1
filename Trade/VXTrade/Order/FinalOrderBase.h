#pragma once
// The leaf of a smart-order tree: one exchange order at a time. It asks its
// account to send the order, waits for the first report that names the
// broker's order key, follows that order's reports and the trades booked
// against it, and remembers the exchange orders it replaced.
//
// Locks: the root's lock (exclusive) before the final order's own lock, never
// the reverse. The account reads the request id and the order key under its
// table locks, so both are atomics. Timer callbacks hold weak references and
// an arming number: a disarmed or replaced timer that still fires does nothing
// (stopping a timer here could wait for a callback that waits for our locks).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/Order/SmartOrderBase.h"
#include "Trade/VXTrade/Order/TradeIDVolRecorder.h"
#include "Trade/VXTrade/TradeDataType.h"

class AccSmartOrderBase;

class FinalOrderBase : public SmartOrderBase, public OrderKeyView {
public:
    enum FinalAction : uint8_t { kNone = 0, kOrdering = 1, kClosed = 3 };

    // `owner` is the account-level order above; it outlives its final orders.
    FinalOrderBase(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent);
    FinalOrderBase(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);
    ~FinalOrderBase() override;

    void save_rr(JObjMut& obj) const override;
    void release() override;
    bool isFinalOrder() const override { return true; }
    bool hasSentOrder_s() const override;
    std::optional<int32_t> getFrozenVolume_rs() const override;
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;
    bool doOrder_rw(uint32_t logType) override;
    bool cancelOrder_rw(uint32_t logType) override;
    // As cancelOrder_rw; when the account refuses, its reason goes to `why`.
    bool cancelOrder_rw(uint32_t logType, std::wstring& why);
    // Cancels an opening order (only with the flag); a closing order is
    // cancelled and, once the cancel's answer names its untraded rest, the
    // rest is re-sent at market price from the answer's thread (under the
    // root lock it takes there; nothing waits for the answer). True when the
    // cancel went out.
    bool changeOrderToClose_rw(bool cancelOpening, uint32_t logType) override;
    void pause_rw() override {}
    bool resume_rw(uint32_t logType) override;
    bool loadOrder(AccSmartOrderBase& accNode, const JValue& obj) override;
    // A final order has no children: the child forms of the routes are faults.
    void onRtnOrderRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    void onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;
    void onSubOrderFinishedRoute_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;

    // ---- the account's side ----
    int32_t getOrderKey() const override { return m_orderId.load(std::memory_order_acquire); }
    int32_t getRequestID() const { return m_requestId.load(std::memory_order_acquire); }
    void setRequestID(int32_t id) { m_requestId.store(id, std::memory_order_release); }
    // The session the current request went out on (0, 0 before one).
    std::pair<int32_t, int32_t> getSession() const { return {m_frontId.load(), m_sessionId.load()}; }
    void setSession(int32_t frontId, int32_t sessionId) {
        m_frontId.store(frontId);
        m_sessionId.store(sessionId);
    }
    // When the current request went out (wall clock, ms since the epoch; 0
    // unknown): the broker could act on it until some time after, and only
    // an order answer asked after that proves it lost.
    int64_t getSentAt() const { return m_sentAt.load(); }
    void setSentAt(int64_t msSinceEpoch) { m_sentAt.store(msSinceEpoch); }
    // The first report named the order: stores the key, ends the order time-out.
    void setOrderID(int32_t orderId);
    // The account, once the request id and session are set and before the
    // insert reaches the trader library: the root's tree with this request
    // goes to the store's journal. False when it could not be written (the
    // order must not go out). The caller holds the root lock exclusively and
    // the own lock.
    bool writeAhead_rw_w();
    AccSmartOrderBase* getOwner() const { return m_owner; }

    // ---- route entry points (the account, on the library's thread) ----
    // Every report of the current order; the caller holds the root lock exclusively.
    void onRtnOrderRoute_rw(const OrderInfo& report);
    // Takes the root lock; true when the trade was new and counted.
    bool onRtnTradeRoute(const TradedInfo& trade);
    bool onRtnTradeRoute_rw(const TradedInfo& trade);
    // The front refused the insert; takes the root lock.
    void onErrOrderInsertRoute(int errorId, std::wstring_view errorText);
    // The order timer fired without a linking report.
    void onOrderTimeOutRoute();
    // The broker's answers after a new login show the insert never reached it:
    // no report will come, so the order ends failed. Takes the root lock.
    void onOrderLostRoute();
    static constexpr int kErrorOrderLost = -1;
    static constexpr const wchar_t* kOrderLostText = L"下单超时：柜台未收到报单";

    // What a cancel request carries to its cancellation report: re-send the
    // untraded rest at a new price, or less a volume. Saved with its final
    // order ("act1" the parameter, "act0" the kind, "act2" done).
    struct ActionBase {
        virtual ~ActionBase() = default;
        virtual int32_t kind() const = 0;
        // The subclass writes "act1" first, then this writes "act0" and "act2".
        virtual void save(JObjMut& obj) const;
        // Empty for no kind or a kind that has no class (with a record).
        static std::shared_ptr<ActionBase> newAction(const JValue& obj);
        // The kind's name in the user's records ("Unknown" for other kinds).
        static const wchar_t* kindName(int32_t kind);
        bool done = false;
    };
    struct ChangePriceAction : ActionBase {
        static constexpr int32_t kKind = 1;
        int32_t kind() const override { return kKind; }
        void save(JObjMut& obj) const override;
        double price = 0;
    };
    // Only read back from a stored order: nothing makes one at run time.
    struct CancelPartAction : ActionBase {
        static constexpr int32_t kKind = 3;
        int32_t kind() const override { return kKind; }
        void save(JObjMut& obj) const override;
        uint32_t volume = 0;
    };
    static constexpr const wchar_t* kStoppedText = L"订单已停止，不再下单";

    // Re-prices the current order by cancel and re-send; takes the own lock.
    bool changeOrderPriceLocked(const OrderKeyView& key, double price, uint32_t logType);
    bool changeOrderPrice_rs_w(int32_t orderId, double price, uint32_t logType);
    bool hasPendingAction() const {
        std::shared_lock lock(m_lock);
        return m_action != nullptr;
    }

    // ---- sending ----
    // Caller holds the root lock exclusively and the own lock.
    bool doOrder_rw_w(uint32_t logType);
    bool cancelOrder_rs_w(uint32_t logType, std::wstring* why = nullptr);
    // Forgets the current exchange order before a re-send.
    virtual void resetOrder_rw_w();
    bool setFinalAction(uint8_t action);
    uint8_t getFinalAction() const { return m_finalAction.load(); }
    std::shared_mutex& ownLock() const { return m_lock; }
    // The first exchange order this final order sent, and its volume.
    int32_t getOriginOrderID() const;
    int32_t getOriginOrderVolume() const;
    // A cancel asked before the first report, sent once the order is linked.
    bool hasDeferredCancel() const;
    std::vector<int32_t> getEarlierOrderIDs() const;
    const TradeIDVolRecorder& tradedRecord() const { return m_traded; }

protected:
    // The own lock held shared for a save; not taken when this thread holds
    // it exclusively to write the send's journal record.
    std::shared_lock<std::shared_mutex> saveLock() const;
    // Every report of this final order, under its own lock; nothing here.
    virtual void onRtnOrder_rw_w(const OrderInfo& report) { (void)report; }
    // The replaced exchange orders; the caller holds the own lock.
    const std::vector<int32_t>& earlierOrderIDsUnsafe() const { return m_earlierIds; }
    // A change of price or volume waits for its cancellation; the caller holds the own lock.
    bool hasPendingActionUnsafe() const { return m_action != nullptr; }

private:
    // Sends the order parameters; under a stopped or completed root only a
    // close-out re-send goes out.
    bool sendOrder_rw_w(uint32_t logType, bool closeOut);
    // The close-out's second step: the untraded rest of exchange order
    // `orderId` re-sent at market price, unless this order moved on.
    void sendCloseOutRest(int32_t orderId, uint32_t untraded, uint32_t logType);
    bool isRootEnded() const;
    // A one-shot timer that calls `fire` unless `arming` moved on meanwhile.
    VXTimerHandlePtr armTimer(std::atomic<uint64_t> FinalOrderBase::*arming, std::chrono::milliseconds due,
                              void (FinalOrderBase::*fire)());
    void armOrderTimer();
    void disarmOrderTimer() { m_orderTimerArm.fetch_add(1); }
    void armCancelTimer();
    void onCancelTimeOut();
    // The cancellation report of the current order with an action pending.
    void onCancelledWithAction_rw_w(const OrderInfo& report);
    // Ends the order failed and tells the parent; the caller holds the root lock.
    void finishWithError_rw(int errorId, std::wstring_view errorText);
    std::shared_ptr<OrderInfo> getOrderInfo() const;
    // The record of the current order in the books of `acc` (this order's account).
    std::shared_ptr<OrderInfo> orderInfoOf(const std::shared_ptr<AccountBase>& acc) const;
    // Hands a routed report to the account node above, unless the account is gone.
    void tellOwner_rw(const OrderInfo& report);

    AccSmartOrderBase* m_owner;
    mutable std::shared_mutex m_lock;
    std::atomic<uint8_t> m_finalAction{kNone};
    std::atomic<int32_t> m_requestId{0};
    std::atomic<int32_t> m_orderId{0};
    std::atomic<int32_t> m_frontId{0};
    std::atomic<int32_t> m_sessionId{0};
    std::atomic<int64_t> m_sentAt{0};
    std::vector<int32_t> m_earlierIds;  // oldest first; under the own lock
    TradeIDVolRecorder m_traded;
    std::atomic<uint64_t> m_orderTimerArm{0};
    VXTimerHandlePtr m_orderTimer;
    std::shared_ptr<ActionBase> m_action;  // under the own lock
    std::optional<uint32_t> m_deferredCancel;  // its log type; under the own lock
    std::atomic<uint64_t> m_cancelTimerArm{0};
    VXTimerHandlePtr m_cancelTimer;
};

using FinalOrderRef = std::shared_ptr<FinalOrderBase>;

// A concrete class of a fixed type code over a node class.
template <uint16_t Type, class B>
class SmartOrderTypeT : public B {
public:
    using B::B;
    static constexpr uint16_t kType = Type;
    uint16_t getType() const override { return Type; }
};

// The plain final order.
using PlainFinalOrder = SmartOrderTypeT<16, FinalOrderBase>;
