#pragma once
// Close orders: before the rule chain of an order is built, its rule package
// asks the close fitting whether the order can go on as it is or needs close
// parts of its own. On exchanges that keep today's and yesterday's positions
// apart a close must say which it closes, and may have to be split over
// both; volume that the account's own pending closes hold can only be closed
// once those are cancelled. The container holds one part per slice and builds
// each part's chain from the same package, without another fitting.
//
// The fitting runs under the root lock held exclusively, while the root
// builds its tree. A cancel part sends nothing until the cancellation report
// of its target says how much it freed; that report comes on the trader
// thread after the account routed it, outside the routing of this tree, so
// the part's listener takes the root lock itself before it sends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"
#include "Trade/VXTrade/PosKey.h"

class AccountBase;
class OrderInfo;
class RulePackage;

// The choice among pending closes: the positions (in list order) of the
// subset with the smallest total remaining volume that is at least `needed`,
// found depth-first from `best` (which must already reach `needed`). The walk
// takes at most `budget` steps; past them the best subset found so far stays,
// so the answer still frees at least `needed`.
std::vector<size_t> searchCloseSubset(const std::vector<int32_t>& remaining, int64_t needed,
                                      std::vector<size_t> best, size_t budget);

class CloseSmartOrders : public SmartOrdersBase {
public:
    static constexpr uint16_t kType = 21;
    // Steps of the subset search per fitting: well above what a position's
    // usual handful of pending closes needs, far below an exponential walk.
    static constexpr size_t kSearchBudget = 20000;

    // A pending close the fitting cancels to free lots, with the offset and
    // the volume of the part that closes what it frees.
    struct CancelTarget {
        std::shared_ptr<OrderInfo> order;
        char offset = 0;
        int32_t volume = 0;
    };

    // The pending closes a close of `volume` lots on `posKey` has cancelled
    // first, in the order its parts are made: none while the position's free
    // lots hold it. Orders of the tree `ownRoot` (0: none) are never taken.
    // The fitting's own choice, so that the order gate can show it.
    static std::vector<CancelTarget> cancelTargets(AccountBase& account, const PosKey& posKey, bool dated,
                                                   uint8_t closeType, int32_t volume, int32_t ownRoot);

    // The order gate's word on the close it let through, for the fitting of
    // that close: the next one on this thread for the same account, position,
    // direction and volume, within a few seconds. That fitting cancels only
    // the orders named here (the ones the trader saw) and sends nothing when
    // freeing its lots would take another; a fitting without the gate's word
    // (a watcher's close, a rule's) chooses freely. A gate decision starts by
    // dropping the words of the last (`withdrawCancelConsent`); a group's
    // close gives one word a member account, each taken by its fitting.
    static void consentToCancels(const AccountBase& account, const PosKey& posKey, char direction, int32_t volume,
                                 std::vector<int32_t> orderKeys);
    static void withdrawCancelConsent();
    // The text of the refusal when freeing the lots would cancel orders the
    // trader was not shown: "平仓需撤销未经确认的委托{}，未下单".
    static constexpr const wchar_t* kUnconsentedCancel = L"平仓需撤销未经确认的委托{}，未下单";

    // The fitting's answer: the container that replaces the order's own
    // chain, or none with `goOn` telling whether the order's ordinary chain
    // is built (its offset may have been rewritten) or nothing is sent.
    struct Fitting {
        std::shared_ptr<CloseSmartOrders> orders;
        bool goOn = true;
    };

    explicit CloseSmartOrders(const std::shared_ptr<SmartOrderBase>& parent) : SmartOrdersBase(parent) {}
    CloseSmartOrders(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj) : SmartOrdersBase(parent, obj) {}

    // Fits the order of `node` to the position it closes.
    static Fitting genOrder_rw(const RulePackage& package, SmartOrderBase& node);

    uint16_t getType() const override { return kType; }
};

// A close container with its own order parameters; only ever rebuilt from a
// saved tree.
class CloseSmartOrdersEx : public SmartOrderExBaseT<CloseSmartOrders> {
public:
    static constexpr uint16_t kType = 26;
    using SmartOrderExBaseT::SmartOrderExBaseT;
    uint16_t getType() const override { return kType; }
};

// A part that closes volume that is free: the fitted order's parameters
// with the part's offset and volume.
class SubCloseSmartOrderEx : public OneChildSmartOrderBaseT<SmartOrderExBase> {
public:
    static constexpr uint16_t kType = 22;
    using OneChildSmartOrderBaseT::OneChildSmartOrderBaseT;
    uint16_t getType() const override { return kType; }
};

// A part that first frees its volume by cancelling a pending close order of
// the account (its target), then closes what the cancellation freed.
class AutoCancelSubCloseSmartOrderEx : public SubCloseSmartOrderEx {
public:
    static constexpr uint16_t kType = 23;

    AutoCancelSubCloseSmartOrderEx(const InsertOrderInfo& info, const std::shared_ptr<SmartOrderBase>& parent,
                                   int32_t cancelTarget, int32_t plannedVolume);
    // "aco0" = [cancel target, planned volume], then the part's keys.
    AutoCancelSubCloseSmartOrderEx(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);
    ~AutoCancelSubCloseSmartOrderEx() override;

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    void release() override;
    void stop_rw() override;
    // Starts the cancel of the target; the close goes out on its report.
    bool doOrder_rw(uint32_t logType) override;
    // A part whose close never went out looks at its target again: a
    // cancellation meanwhile sends what it freed, a target still pending is
    // watched and asked to cancel again.
    bool resume_rw(uint32_t logType) override;
    // After a restart the part listens again for a target still pending.
    bool loadOrder(AccSmartOrderBase& accNode, const JValue& obj) override;

    bool cancelPart_rw(uint32_t logType);
    void unregOrderNotify();

    int32_t getCancelTarget() const { return m_cancelTarget; }
    int32_t getPlannedVolume() const { return m_plannedVolume; }
    bool isListening() const { return m_notifyId != 0; }

private:
    void regOrderNotify(uint32_t logType);
    // A report of the target: sends what a cancellation freed. Takes the root lock.
    void onTargetReport(const std::shared_ptr<OrderInfo>& order, uint32_t logType);
    // Under the root lock: closes what the target's record shows freed, once;
    // a target that ended without a cancellation ends the part.
    void sendFreed_rw(const OrderInfo& target, uint32_t logType);

    int32_t m_cancelTarget = 0;
    int32_t m_plannedVolume = 0;
    int32_t m_notifyId = 0;  // under the root lock
};
