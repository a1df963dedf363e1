/*
 * Carries one leaf order of an order tree to its account and brings the account's reports, trades
 * and errors back up to its parent and its owner. A send is guarded by the final action and yields
 * a request id; the first report links the order key, and later reports move the flags until the
 * order ends. A price change or part cancel is a pending action: the working order is cancelled
 * and the rest goes out again under new ids, the old key being kept among the earlier ids. The
 * root lock is taken before the order's own lock, and the own lock is released before parent or
 * owner are told.
 */
#include "Trade/VXTrade/Order/FinalOrderBase.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// The final order whose own lock this thread holds exclusively while it
// writes the send's journal record: its save must not take the lock again.
thread_local const FinalOrderBase* t_writingAhead = nullptr;

bool isEnded(OrderStatus status) {
    return status == OrderStatus::AllTraded || status == OrderStatus::Canceled || status == OrderStatus::Rejected;
}

}  // namespace

// ---- pending actions ----

void FinalOrderBase::ActionBase::save(JObjMut& obj) const {
    // Each kind adds its own parameter as "act1" and then calls this. newAction reads all three by
    // key, so the order in which they are written does not matter.
    obj.addInt("act0", kind());
    obj.addBool("act2", done);
}

void FinalOrderBase::ChangePriceAction::save(JObjMut& obj) const {
    obj.addArr("act1").addDouble(price);
    ActionBase::save(obj);
}

void FinalOrderBase::CancelPartAction::save(JObjMut& obj) const {
    obj.addArr("act1").addUInt(volume);
    ActionBase::save(obj);
}

// Rebuilds the action that save wrote, or gives null when there is none. A missing or non-unsigned
// "act0" reads as kind 0, which means no action is pending.
std::shared_ptr<FinalOrderBase::ActionBase> FinalOrderBase::ActionBase::newAction(const JValue& obj) {
    const JValue kindValue = obj.get("act0");
    const uint64_t kind = kindValue.isUInt() ? kindValue.toUInt() : 0;
    if (kind == 0) return nullptr;
    const JValue param = obj.get("act1");
    const JValue first = param.isArr() ? JArr(param).get(0) : JValue();
    std::shared_ptr<ActionBase> action;
    if (kind == static_cast<uint64_t>(ChangePriceAction::kKind)) {
        auto change = std::make_shared<ChangePriceAction>();
        // A missing or integer price reads 0 with a record.
        change->price = first.toDouble(0);
        action = change;
    } else if (kind == static_cast<uint64_t>(CancelPartAction::kKind)) {
        auto part = std::make_shared<CancelPartAction>();
        const uint64_t volume = first.toUInt(0);
        // A volume that does not fit becomes 0 instead of being cut off: 4294967297 would
        // otherwise turn into 1. With 0, the cancellation sends the whole untraded rest again.
        part->volume = volume <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(volume) : 0;
        action = part;
    } else {
        // A volume change is never stored with its order; other kinds do not exist.
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // A missing flag reads as not done, so the action still takes effect when the cancellation is
    // reported.
    const JValue done = obj.get("act2");
    action->done = done.isBool() && done.toBool();
    return action;
}

const wchar_t* FinalOrderBase::ActionBase::kindName(int32_t kind) {
    switch (kind) {
    case 0: return L"";
    case ChangePriceAction::kKind: return L"改价";
    case 2: return L"改量";
    case CancelPartAction::kKind: return L"部分撤单";
    default: return L"Unknown";
    }
}

// ---- the final order ----

FinalOrderBase::FinalOrderBase(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent)
    : SmartOrderBase(parent), m_owner(owner) {}

// Rebuilds the order from the row save_rr wrote; the positions in "fo1" must match the order
// there. Without "fo1" the ids keep their initial values.
FinalOrderBase::FinalOrderBase(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent,
                               const JValue& obj)
    : SmartOrderBase(parent, obj), m_owner(owner) {
    m_traded.load(obj);
    m_action = ActionBase::newAction(obj);
    if (const JValue fo1 = obj.get("fo1"); fo1.isArr()) {
        const JArr arr(fo1);
        m_requestId.store(arr.get(0).toInt(0));
        m_orderId.store(arr.get(1).toInt(0));
        m_finalAction.store(static_cast<uint8_t>(arr.get(2).toInt(0)));
        // The request's session, so that its first report is still ours after a restart.
        m_frontId.store(arr.get(3).toInt(0));
        m_sessionId.store(arr.get(4).toInt(0));
        // Rows written before the send time was kept read 0: sent long ago.
        if (const JValue sentAt = arr.get(5); sentAt.isInt()) m_sentAt.store(sentAt.toInt64(0));
    }
    if (const JValue fo2 = obj.get("fo2"); fo2.isArr()) {
        // An unreadable id is kept as 0 and not dropped, so the list stays non-empty and
        // hasSentOrder_s still answers that something was sent.
        for (const JValue id : JArr(fo2)) {
            if (!id.isInt()) VX_ASSERT_FAIL();
            m_earlierIds.push_back(id.isInt() ? id.toInt() : 0);
        }
    }
}

// A pending one-shot timer finds the order gone through its weak reference.
FinalOrderBase::~FinalOrderBase() = default;

// Gives the lock a save holds while it reads this order. During writeAhead_rw_w the same thread
// already owns the lock exclusively, and locking a std::shared_mutex twice on one thread is
// undefined, so an unlocked guard is returned. The marker is thread-local: a save on another
// thread still waits for the lock.
std::shared_lock<std::shared_mutex> FinalOrderBase::saveLock() const {
    if (t_writingAhead == this) return std::shared_lock<std::shared_mutex>(m_lock, std::defer_lock);
    return std::shared_lock<std::shared_mutex>(m_lock);
}

// Has the root write its journal while the calling thread holds this order's own lock exclusively.
// Without a root there is nothing to write, which counts as success.
bool FinalOrderBase::writeAhead_rw_w() {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) return true;
    t_writingAhead = this;
    const bool written = root->writeAhead();
    t_writingAhead = nullptr;
    return written;
}

// Writes the sending state next to the base's keys. New fields of "fo1" belong at its end, because
// the loading constructor reads them by position and shorter, older rows must still load.
void FinalOrderBase::save_rr(JObjMut& obj) const {
    SmartOrderBase::save_rr(obj);
    const std::shared_lock<std::shared_mutex> lock = saveLock();
    JArrMut fo1 = obj.addArr("fo1");
    fo1.addInt(getRequestID());
    fo1.addInt(getOrderKey());
    fo1.addInt(m_finalAction.load());
    fo1.addInt(m_frontId.load());
    fo1.addInt(m_sessionId.load());
    fo1.addInt64(m_sentAt.load());
    JArrMut fo2 = obj.addArr("fo2");
    for (int32_t id : m_earlierIds) fo2.addInt(id);
    if (m_action) m_action->save(obj);
    m_traded.save(obj);
}

// Takes the order out of the account's tables before the base releases it. The check at the top
// makes a second call harmless.
void FinalOrderBase::release() {
    if (isReleased()) return;
    // A final order never sent is in neither table.
    if (getOrderKey() != 0 || getRequestID() != 0)
        if (std::shared_ptr<AccountBase> acc = getAccRef())
            acc->delFinalOrder(std::static_pointer_cast<FinalOrderBase>(shared_from_this()));
    SmartOrderBase::release();
}

// Lots this order still holds back: volume less traded, so 10 ordered with 4 traded gives 6, and 0
// once it has ended or while its status is unknown. No value means the amount cannot be told,
// which callers must not read as 0.
std::optional<int32_t> FinalOrderBase::getFrozenVolume_rs() const {
    if (getOrderKey() != 0) {
        const std::shared_ptr<OrderInfo> order = getOrderInfo();
        if (!order) return std::nullopt;
        switch (order->status) {
        case OrderStatus::StatusUnknown:
        case OrderStatus::AllTraded:
        case OrderStatus::Canceled:
        case OrderStatus::Rejected: return 0;
        default: return order->volume - order->tradedVolume;
        }
    }
    VX_ASSERT_FAIL();
    // An order without a key counts with its full volume while it, or the root's own order, waits
    // for a trigger.
    const bool waiting = (getFlags() & kWaitTrigger) ||
                         (getRootRef() && getRootRef()->getOrder() &&
                          (getRootRef()->getOrder()->getFlags() & kWaitTrigger));
    if (waiting) return getInsertOrderInfo().volume;
    return std::nullopt;
}

// A final order is a leaf, so the callbacks by which a child reports to its parent have nothing to
// do here; reaching one of them, or one of the routing variants below, means the tree is wired
// wrongly.
void FinalOrderBase::onRtnOrder_rw(SmartOrderBase&, FinalOrderBase&, const OrderInfo&) { VX_ASSERT_FAIL(); }
void FinalOrderBase::onRtnTrade_rw(SmartOrderBase&, FinalOrderBase&, const TradedInfo&) { VX_ASSERT_FAIL(); }
bool FinalOrderBase::onSubOrderFinished_rw(SmartOrderBase&, int, std::wstring_view) {
    VX_ASSERT_FAIL();
    return false;
}

void FinalOrderBase::onRtnOrderRoute_rw(SmartOrderBase&, FinalOrderBase&, const OrderInfo&) { VX_ASSERT_FAIL(); }
void FinalOrderBase::onRtnTradeRoute_rw(SmartOrderBase&, FinalOrderBase&, const TradedInfo&) { VX_ASSERT_FAIL(); }
void FinalOrderBase::onSubOrderFinishedRoute_rw(SmartOrderBase&, int, std::wstring_view) { VX_ASSERT_FAIL(); }

// Takes the own lock and hands over to the variant that expects it held. Code already under the
// lock, such as a re-send from a report, must call that variant, since the lock is not recursive.
bool FinalOrderBase::doOrder_rw(uint32_t logType) {
    std::unique_lock lock(m_lock);
    return doOrder_rw_w(logType);
}

bool FinalOrderBase::cancelOrder_rw(uint32_t logType) {
    std::unique_lock lock(m_lock);
    return cancelOrder_rs_w(logType);
}

// As above, but `why` receives the reason when the cancel is refused; otherwise it is left
// untouched.
bool FinalOrderBase::cancelOrder_rw(uint32_t logType, std::wstring& why) {
    std::unique_lock lock(m_lock);
    return cancelOrder_rs_w(logType, &why);
}

// Also true between resetOrder_rw_w and the next send, when both ids are 0 and only the earlier
// ids tell that an order went out.
bool FinalOrderBase::hasSentOrder_s() const {
    if (getRequestID() != 0 || getOrderKey() != 0) return true;
    std::shared_lock lock(m_lock);
    return !m_earlierIds.empty();
}

// A request id, which is also restored from a saved row, means the order has gone out, so resuming
// does not send it twice.
bool FinalOrderBase::resume_rw(uint32_t logType) { return getRequestID() != 0 || doOrder_rw(logType); }

bool FinalOrderBase::loadOrder(AccSmartOrderBase&, const JValue&) { return true; }

// kClosed is final and refuses every change. kOrdering is accepted only from kNone, which stops a
// second send while one is under way; other actions overwrite. Check and store are separate steps,
// so the sending paths call this under the own lock.
bool FinalOrderBase::setFinalAction(uint8_t action) {
    const uint8_t current = m_finalAction.load();
    if (current == kClosed) return false;
    if (action != kOrdering || current == kNone) {
        m_finalAction.store(action);
        return true;
    }
    VX_ASSERT_FAIL();
    return false;
}

// Starts a one-shot timer that can be outdated without being stopped. Each arming raises the
// counter and remembers its value: if arming 3 is followed by another arming or a disarming, the
// counter reads 4 and the callback of 3 does nothing.
VXTimerHandlePtr FinalOrderBase::armTimer(std::atomic<uint64_t> FinalOrderBase::*arming, std::chrono::milliseconds due,
                                           void (FinalOrderBase::*fire)()) {
    const uint64_t arm = (this->*arming).fetch_add(1) + 1;
    std::weak_ptr<SmartOrderBase> weak = weak_from_this();
    return Timers::getInstance().startTimer(static_cast<uint32_t>(due.count()), [weak, arm, arming, fire] {
        auto self = std::static_pointer_cast<FinalOrderBase>(weak.lock());
        if (self && ((*self).*arming).load() == arm) ((*self).*fire)();
    });
}

void FinalOrderBase::armOrderTimer() {
    m_orderTimer = armTimer(&FinalOrderBase::m_orderTimerArm, TimingProfile::getInstance().finalOrderTimeout,
                            &FinalOrderBase::onOrderTimeOutRoute);
}

// An order without a root counts as not ended, so this check alone does not hold it back.
bool FinalOrderBase::isRootEnded() const {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) return false;
    // A completed tree is as finished as a stopped one.
    const uint8_t action = root->getRootAction();
    return action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kCompleted;
}

bool FinalOrderBase::doOrder_rw_w(uint32_t logType) { return sendOrder_rw_w(logType, false); }

// The one path to the account, for first sends, re-sends and close-outs. It needs the own lock
// held, no request id and the final action at kNone; a re-send therefore goes through
// resetOrder_rw_w first. `closeOut` lifts the check for an ended root and nothing else.
bool FinalOrderBase::sendOrder_rw_w(uint32_t logType, bool closeOut) {
    // The user stopped the tree: only the rest of a closing order may still go out.
    if (!closeOut && isRootEnded()) {
        logErrorText(static_cast<int32_t>(logType), kStoppedText);
        return false;
    }
    if (getRequestID() != 0) VXLOG_WARN("FinalOrderBase::doOrdering: requestID not null");
    const std::shared_ptr<AccountBase> acc = getAccRef();
    const CodeKey code = getTradeCodeKey();
    if (!acc || !code || !code->getCodeInfoBase()) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_finalAction.load() != kNone) VX_ASSERT_FAIL();
    if (!setFinalAction(kOrdering)) return false;
    const auto self = std::static_pointer_cast<FinalOrderBase>(shared_from_this());
    if (acc->order(logType, getInsertOrderInfo(), &code, self)) {
        // Armed once the request is out, so the timer's registration is not
        // between the caller and the exchange. The first report cannot
        // disarm it before this: its link (setOrderID) waits for the own
        // lock, which the caller holds.
        armOrderTimer();
        if (isEnd_s() || getRequestID() == 0) VX_ASSERT_FAIL();
        // The journal holds the tree with its request id already; the row
        // follows soon, so that the journal stays short.
        if (const std::shared_ptr<RootSmartOrderBase> root = getRootRef()) root->saveSoon();
        return true;
    }
    setFlags(kError);
    if (getRequestID() != 0) VX_ASSERT_FAIL();
    // Nothing went out, so no report will come: neither a running timer nor an earlier timeout
    // mark may outlive the failed send.
    disarmOrderTimer();
    clearFlags(kOrderTimeOut);
    return false;
}

// True means the cancel was accepted, is put off until the first report, or has nothing to act on
// because no order is out. False means it was refused, with the reason in `why` if the caller
// passed one.
bool FinalOrderBase::cancelOrder_rs_w(uint32_t logType, std::wstring* why) {
    const int32_t orderId = getOrderKey();
    if (orderId == 0) {
        // Sent but not linked yet: the broker's order can be named only once
        // its first report comes, so the cancel goes out then.
        if (getRequestID() != 0) m_deferredCancel = logType;
        return true;
    }
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        if (why) *why = AccountBase::kCannotCancelText;
        return false;
    }
    // The account answers with the text of its refusal; an empty text means the cancel was
    // accepted.
    if (std::wstring refused = acc->cancelOrderByOrderKey(orderId, static_cast<int32_t>(logType)); !refused.empty()) {
        if (why) *why = std::move(refused);
        return false;
    }
    // Armed only after the account took the cancel, so a refused one does not run into a timeout
    // later.
    armCancelTimer();
    return true;
}

void FinalOrderBase::armCancelTimer() {
    m_cancelTimer = armTimer(&FinalOrderBase::m_cancelTimerArm, TimingProfile::getInstance().finalCancelTimeout,
                             &FinalOrderBase::onCancelTimeOut);
}

// The cancel got no answer in time. The pending action is dropped with it, so a cancellation that
// still arrives later ends the order and does not send the rest again at a price chosen long
// before.
void FinalOrderBase::onCancelTimeOut() {
    logErrorText(kLogTradeCancel, L"撤单超时");
    std::unique_lock lock(m_lock);
    setFlags(kCancelTimeOut);
    if (m_action) {
        logErrorText(kLogTradeCancel, fmt::format(L"{}：将被取消", ActionBase::kindName(m_action->kind())));
        m_action.reset();
    }
}

bool FinalOrderBase::changeOrderPriceLocked(const OrderKeyView& key, double price, uint32_t logType) {
    std::unique_lock lock(m_lock);
    return changeOrderPrice_rs_w(key.getOrderKey(), price, logType);
}

// Changes the price by cancelling the order and sending the rest anew. The caller names the key it
// means: if the order has been replaced meanwhile, say 101 by 102, a change for 101 is turned
// down.
bool FinalOrderBase::changeOrderPrice_rs_w(int32_t orderId, double price, uint32_t logType) {
    if (orderId != getOrderKey()) return false;
    if (orderId == 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_action) logErrorText(static_cast<int32_t>(logType), L"上次改单将被取消");
    auto action = std::make_shared<ChangePriceAction>();
    action->price = price;
    // Set before the cancel goes out, because the cancellation report decides by this action
    // between sending again and finishing.
    m_action = action;
    const CodeInfoBasePtr info = getTradeCodeKey() ? getTradeCodeKey()->getCodeInfoBase() : nullptr;
    const int decimals = info ? static_cast<int>(info->priceDecimals) : 3;
    logMsgText(static_cast<int32_t>(logType),
               isValidNumber(price) ? fmt::format(L"委托价格改为：{:.{}f}", price, decimals) : std::wstring(L"委托价格改为：-"));
    if (cancelOrder_rs_w(logType)) return true;
    // The order keeps working at its old price. An action left behind would make a later,
    // unrelated cancellation send the order again.
    m_action.reset();
    return false;
}

// Runs under the own lock when a cancellation is reported while an action is pending, and sends
// again what the action leaves of the order. The report's handler has already put the final action
// back to kNone, without which the new send would be refused.
void FinalOrderBase::onCancelledWithAction_rw_w(const OrderInfo& report) {
    // A copy of the pointer, since resetOrder_rw_w clears m_action while the action is still read
    // and marked done below.
    const std::shared_ptr<ActionBase> action = m_action;
    if (action->done) return;
    if (isEnd_s()) VX_ASSERT_FAIL();
    const int32_t untraded = report.volume - report.tradedVolume;
    // The parameters this order is sent with: a split part's own, not its account node's.
    InsertOrderInfo* info = getParent() ? &getInsertOrderInfo() : nullptr;
    if (isRootEnded()) {
        // Nothing is re-sent under a stopped root: the cancellation ends the order.
        logErrorText(kLogTradeOrder, kStoppedText);
        setFlags(kFinished | kCancelled);
    } else if (action->kind() == ChangePriceAction::kKind) {
        if (untraded <= 0) {
            logErrorText(kLogChangePrice, L"改价失败：未成交数量为0");
        } else if (info) {
            info->overPriceTicks = 0;
            info->price = static_cast<const ChangePriceAction&>(*action).price;
            // Only the rest goes out at the new price: of 10 lots with 3 traded, 7 are sent.
            info->volume = untraded;
            resetOrder_rw_w();
            doOrder_rw_w(kLogChangePrice);
        } else {
            VX_ASSERT_FAIL();
        }
    } else if (action->kind() == CancelPartAction::kKind) {
        if (m_finalAction.load() != kNone) VX_ASSERT_FAIL();
        if (!report.isCanceled()) VX_ASSERT_FAIL();
        const int64_t cancelled = static_cast<const CancelPartAction&>(*action).volume;
        // With 10 lots, 3 traded and 2 to cancel, 7 are untraded and 5 go out again. If 7 or more
        // were to be cancelled nothing would remain, and the order finishes as cancelled.
        if (untraded > cancelled && info) {
            info->overPriceTicks = 0;
            info->volume = static_cast<int32_t>(untraded - cancelled);
            resetOrder_rw_w();
            doOrder_rw_w(kLogCancelPart);
        } else {
            if (!info) VX_ASSERT_FAIL();
            setFlags(kFinished | kCancelled);
        }
    }
    // Where nothing was sent again the action stays in m_action; the mark keeps a repeated
    // cancellation report from running it a second time.
    action->done = true;
}

// Links the broker's order to this one. The key must be 0 before, so a replaced order has to pass
// through resetOrder_rw_w. The order timeout ends here, and a save is asked for so that the key
// reaches the stored row.
void FinalOrderBase::setOrderID(int32_t orderId) {
    if (getOrderKey() != 0) VX_ASSERT_FAIL();
    m_orderId.store(orderId, std::memory_order_release);
    {
        std::unique_lock lock(m_lock);
        disarmOrderTimer();
        clearFlags(kOrderTimeOut);
    }
    if (const std::shared_ptr<RootSmartOrderBase> root = getRootRef()) root->saveSoon();
}

// True from a cancel asked for before the order key was known until the next report of the order
// or a reset.
bool FinalOrderBase::hasDeferredCancel() const {
    std::shared_lock lock(m_lock);
    return m_deferredCancel.has_value();
}

std::shared_ptr<OrderInfo> FinalOrderBase::getOrderInfo() const { return orderInfoOf(getAccRef()); }

// Takes the account from the caller, so that a trade is checked and its order looked up on the
// same account reference.
std::shared_ptr<OrderInfo> FinalOrderBase::orderInfoOf(const std::shared_ptr<AccountBase>& acc) const {
    if (!acc) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return acc->positionSuit().orders().getOrderInfo(getOrderKey());
}

// Handles an order report with the root lock held. Flags and re-sends are settled under the own
// lock, which is then released, because anything called from onFinished_rw, the parent or the
// owner that locks this order, such as getOriginOrderID, would block on it.
void FinalOrderBase::onRtnOrderRoute_rw(const OrderInfo& report) {
    {
        std::unique_lock lock(m_lock);
        if (report.orderKey != getOrderKey()) {
            // A close-out re-sends once the cancel's answer comes, which is
            // before the tree sees that same report of the replaced order.
            const bool replaced = report.orderKey != 0 && std::find(m_earlierIds.begin(), m_earlierIds.end(),
                                                                    report.orderKey) != m_earlierIds.end();
            if (!replaced) {
                VX_ASSERT_FAIL();
                return;
            }
            // The report belongs to an order already replaced. Only the owner hears of it: its
            // cancellation must not finish this order, which now stands for the new one.
            lock.unlock();
            tellOwner_rw(report);
            return;
        }
        onRtnOrder_rw_w(report);
        const OrderStatus status = report.status;
        // An ended order leaves the way free for another send; this has to come before the switch,
        // where a cancellation with a pending action sends at once.
        if (status == OrderStatus::AllTraded || status == OrderStatus::Canceled || status == OrderStatus::Rejected)
            m_finalAction.store(kNone);
        switch (status) {
        case OrderStatus::StatusUnknown:
        case OrderStatus::Submitted: break;
        case OrderStatus::Queued:
        case OrderStatus::PartTraded: setFlags(kAccepted | kPlaced); break;
        // Full trading is not yet the end: while trades are missing the order stays open, and
        // onRtnTradeRoute_rw finishes it when the last one arrives.
        case OrderStatus::AllTraded:
            setFlags(kAccepted | kPlaced);
            // The trades may come before this report: then no later trade
            // would finish the order, so the report does.
            if (m_traded.hasFullTradedInfo(report)) setFlags(kFinished | kAllTraded);
            break;
        case OrderStatus::Rejected: setFlags(kFinished | kError); break;
        case OrderStatus::Canceled:
            if (!report.isCanceled()) VX_ASSERT_FAIL();
            // Raising the counter outdates the running cancel timer, so it cannot report a timeout
            // for a cancel that has been answered.
            m_cancelTimerArm.fetch_add(1);
            clearFlags(kCancelTimeOut);
            // A pending re-price sends the rest again; otherwise the cancel ends the order.
            if (m_action) onCancelledWithAction_rw_w(report);
            else setFlags(kFinished | kCancelled);
            break;
        default: VX_ASSERT_FAIL(); break;
        }
        // Now that the key is known, a cancel asked for earlier can go out. It is used up even
        // when this first report already ends the order, as there is nothing left to cancel then.
        if (m_deferredCancel) {
            const uint32_t logType = *m_deferredCancel;
            m_deferredCancel.reset();
            if (!isEnd_s() && !isEnded(status)) cancelOrder_rs_w(logType);
        }
    }
    if (isEnd_s()) {
        if (!m_traded.hasFullTradedInfo(report)) VXLOG_WARN("!hasFullTradedInfo");
        onFinished_rw();
    }
    if (const SmartOrderRef& parent = getParent()) parent->onRtnOrderRoute_rw(*this, *this, report);
    else VX_ASSERT_FAIL();
    tellOwner_rw(report);
}

void FinalOrderBase::tellOwner_rw(const OrderInfo& report) {
    if (!m_owner) return;
    // The account was deleted while its order worked: the report still moves
    // this order, but nothing is listed or counted for an account that is gone.
    if (!getAccRef()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_owner->onFinalOrder_rw(*this, report);
}

// Entry for callers that do not hold the root lock; those that do must call the variant below, or
// they would block on themselves.
bool FinalOrderBase::onRtnTradeRoute(const TradedInfo& trade) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("onRtnTradeRoute no root");
        return false;
    }
    std::unique_lock lock(root->rootLock());
    return onRtnTradeRoute_rw(trade);
}

// Counts a trade and returns true only if it was new here and the owner counted it too. Otherwise
// the parent is not told.
bool FinalOrderBase::onRtnTradeRoute_rw(const TradedInfo& trade) {
    const std::shared_ptr<AccountBase> acc = getAccRef();
    // A trade id is unique only within one account's book: a trade of
    // another account than the one this order went out on is not its own,
    // whatever order key it names.
    if (acc && acc->getAccountID() != trade.getAccountID()) {
        VX_ASSERT_FAIL();
        return false;
    }
    setFlags(kTraded);
    const std::string tradeId = trade.tradeID.c_str();
    // The trade id guards against repeats: a trade of 2 lots delivered twice adds 2 to the total,
    // not 4.
    const bool isNew = m_traded.addTraded(tradeId, trade.orderKey, static_cast<uint32_t>(trade.volume));
    if (isNew) m_traded.addTotal(static_cast<uint32_t>(trade.volume));
    const bool counted = m_owner && m_owner->onFinalTraded(trade);
    if (!isNew) {
        if (counted) VX_ASSERT_FAIL();
        return false;
    }
    if (!counted) {
        VX_ASSERT_FAIL();
        return false;
    }
    const std::shared_ptr<OrderInfo> order = orderInfoOf(acc);
    if (!order) VX_ASSERT_FAIL();
    else if (order != trade.getOrderInfo()) VX_ASSERT_FAIL();
    // The counterpart of the check in onRtnOrderRoute_rw: when the final status came before the
    // last trade, this trade finishes the order. Whichever of the two arrives last does it.
    if (order &&
        (order->status == OrderStatus::AllTraded || order->status == OrderStatus::Canceled ||
         order->status == OrderStatus::Rejected) &&
        m_traded.hasFullTradedInfo(*order)) {
        setFlags(kFinished | kAllTraded);
        onFinished_rw();
    }
    if (const SmartOrderRef& parent = getParent()) parent->onRtnTradeRoute_rw(*this, *this, trade);
    else VX_ASSERT_FAIL();
    return true;
}

void FinalOrderBase::onErrOrderInsertRoute(int errorId, std::wstring_view errorText) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("onErrOrderInsertRoute no root");
        return;
    }
    std::unique_lock rootLock(root->rootLock());
    logErrorID(errorId, errorText);
    finishWithError_rw(errorId, errorText);
}

void FinalOrderBase::onOrderLostRoute() {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("onOrderLostRoute no root");
        return;
    }
    std::unique_lock rootLock(root->rootLock());
    logErrorText(kLogTradeOrder, kOrderLostText);
    finishWithError_rw(kErrorOrderLost, kOrderLostText);
}

// Ends the order without an order report, under the root lock. The parent therefore learns of it
// through onSubOrderFinishedRoute_rw with the error, and only after the own lock is released.
void FinalOrderBase::finishWithError_rw(int errorId, std::wstring_view errorText) {
    {
        std::unique_lock lock(m_lock);
        disarmOrderTimer();
        clearFlags(kOrderTimeOut);
        setFlags(kFinished | kError);
    }
    onFinished_rw();
    if (const SmartOrderRef& parent = getParent()) parent->onSubOrderFinishedRoute_rw(*this, errorId, errorText);
    else VX_ASSERT_FAIL();
}

// Marks the order but does not finish it: a late first report can still link it, and setOrderID
// then clears the mark.
void FinalOrderBase::onOrderTimeOutRoute() {
    logErrorText(kLogTradeOrder, L"下单超时");
    {
        // Held for the flag alone. Waiting for the root lock below with this one still held would
        // reverse the order used elsewhere, as in sendCloseOutRest, and could deadlock.
        std::unique_lock lock(m_lock);
        setFlags(kOrderTimeOut);
    }
    if (!getParent()) return;
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("onOrderTimeOutRoute no root");
        return;
    }
    std::unique_lock rootLock(root->rootLock());
    getParent()->onOrderTimeOutRoute_rw(*this, *this);
}

// Prepares the same object for another send. It leaves the account's tables while it still carries
// its old ids; then the key moves to the earlier ids and both ids become 0. The final action is
// not touched, so callers must see to it that it is kNone.
void FinalOrderBase::resetOrder_rw_w() {
    if (std::shared_ptr<AccountBase> acc = getAccRef())
        acc->delFinalOrder(std::static_pointer_cast<FinalOrderBase>(shared_from_this()));
    else
        VX_ASSERT_FAIL();
    const int32_t current = getOrderKey();
    // Keys are expected to rise from one send to the next, with the newest at the back.
    if (!m_earlierIds.empty() && m_earlierIds.back() >= current) VX_ASSERT_FAIL();
    m_earlierIds.push_back(current);
    m_action.reset();
    m_deferredCancel.reset();
    setRequestID(0);
    m_orderId.store(0);
}

// The key of the first send: with earlier ids 101 and 105 and current key 110 this gives 101. It
// takes the own lock, so it must not be called with that lock held.
int32_t FinalOrderBase::getOriginOrderID() const {
    std::shared_lock lock(m_lock);
    const int32_t id = m_earlierIds.empty() ? getOrderKey() : m_earlierIds.front();
    if (id == 0) VX_ASSERT_FAIL();
    return id;
}

// Reads the volume from the first order's record, because re-sends lower the volume in the
// parameters: after 10 lots with 3 traded and 7 sent again, this still gives 10.
int32_t FinalOrderBase::getOriginOrderVolume() const {
    const int32_t origin = getOriginOrderID();
    const std::shared_ptr<AccountBase> acc = getAccRef();
    const std::shared_ptr<OrderInfo> order = acc ? acc->positionSuit().orders().getOrderInfo(origin) : nullptr;
    if (!order) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return order->volume;
}

// Turns a working close into a market order for its rest. An opening order is cancelled or left
// alone as `cancelOpening` says. For a close, the result tells only whether the cancel was taken
// on; the new order follows from the answer.
bool FinalOrderBase::changeOrderToClose_rw(bool cancelOpening, uint32_t logType) {
    if (!getRootRef()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("FinalOrderBase::changeOrderToClose no root");
        return false;
    }
    std::unique_lock lock(m_lock);
    if (getInsertOrderInfo().offsetFlag == '0') return cancelOpening ? cancelOrder_rs_w(logType) : true;
    const std::shared_ptr<AccountBase> acc = getAccRef();
    const int32_t orderId = getOrderKey();
    if (!acc || !m_owner || orderId == 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The rest goes out from the answer's thread, under the root lock taken
    // there: the caller's root lock is not held while the trader thread
    // brings the answer, so the tree's reports are not held up meanwhile.
    std::weak_ptr<SmartOrderBase> weak = weak_from_this();
    // Not logged in or refused at once: the account wrote why.
    return acc->cancelOrderSync(orderId, static_cast<int32_t>(logType), [weak, orderId, logType](void* p) -> void* {
        const auto* result = static_cast<const AccountBase::SyncCancelResult*>(p);
        const OrderInfo* order = result ? result->order : nullptr;
        // Refused or unanswered: the order stays as it is.
        if (!order) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        // Usually the broker's acceptance of the cancel, before the
        // cancellation itself: the rest goes out while the old order is
        // being cancelled; the exchange refuses a close beyond the position.
        const auto untraded = static_cast<uint32_t>(std::max(0, order->volume - order->tradedVolume));
        // The callback holds only a weak reference: if the order was destroyed before the answer
        // came, nothing more is sent.
        if (auto self = std::static_pointer_cast<FinalOrderBase>(weak.lock()))
            self->sendCloseOutRest(orderId, untraded, logType);
        return nullptr;
    });
}

// Sends the rest of a close at market after the cancel's answer. `orderId` is the key the cancel
// was meant for and is compared under both locks, so an outdated answer cannot replace a newer
// order.
void FinalOrderBase::sendCloseOutRest(int32_t orderId, uint32_t untraded, uint32_t logType) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock rootLock(root->rootLock());
    std::unique_lock lock(m_lock);
    // Released, ended or re-sent meanwhile: the answer is for an order this
    // final order no longer stands for.
    if (isReleased() || isEnd_s() || getOrderKey() != orderId) return;
    if (untraded == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    InsertOrderInfo& info = getInsertOrderInfo();
    info.volume = static_cast<int32_t>(untraded);
    info.priceType = PriceType::Market;
    // The old order's final report, which would normally clear the action, has usually not come
    // yet, and sendOrder_rw_w starts only from kNone.
    setFinalAction(kNone);
    // Puts the old key among the earlier ids, by which onRtnOrderRoute_rw later recognises the old
    // order's cancellation.
    resetOrder_rw_w();
    sendOrder_rw_w(logType, true);
}

// Returns a copy, so the caller can go through it after the lock is released.
std::vector<int32_t> FinalOrderBase::getEarlierOrderIDs() const {
    std::shared_lock lock(m_lock);
    return m_earlierIds;
}
