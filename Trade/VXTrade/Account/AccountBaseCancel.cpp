// Cancels of exchange orders: one order-action request with the delete flag,
// named by exchange and order-system id, straight to the library under the
// API lock (never behind queued queries); cancels of many orders on the pool;
// and the synchronous cancel whose callback the next report, the front's or
// the exchange's refusal, a logout, a new trading day or its time-out
// completes: whoever waits on it is never left waiting.

#include <mutex>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountChangeState.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeRequest.h"

namespace {

constexpr int32_t kSoundActionRefused = 3;

// These three states are final. An order in any other state, a partly filled one included, may
// still be cancelled.
bool isFinished(OrderStatus s) {
    return s == OrderStatus::AllTraded || s == OrderStatus::Canceled || s == OrderStatus::Rejected;
}

// Pool tasks and timers hold this weak pointer, so waiting work doesn't keep a removed account
// alive; each must lock it and give up on null. The account has to be owned by a shared_ptr
// already.
std::weak_ptr<AccountBase> weakOf(AccountBase& acc) {
    return std::dynamic_pointer_cast<AccountBase>(acc.shared_from_this());
}

// The error a waiting callback gets when no answer will come.
CThostFtdcRspInfoField failure(const char* utf8) {
    // Starts zeroed, so the message stays terminated. The text is turned into GBK, the encoding of
    // the broker's own messages, so a callback can decode both in the same way.
    CThostFtdcRspInfoField info{};
    info.ErrorID = AccountBase::kSyncCancelFailed;
    trade_request::copyText(info.ErrorMsg, to_gbk(to_wideFromUtf8(utf8)).c_str());
    return info;
}

}  // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete ChangeState to
// delete it, and this file includes its definition.
AccountBase::ChangeStateHolder::ChangeStateHolder() : state(std::make_unique<ChangeState>()) {}
AccountBase::ChangeStateHolder::~ChangeStateHolder() = default;

// Returns an empty string once the request is sent, otherwise the text to show. The state test
// uses the local copy of the order: if it is filled meanwhile, the refusal arrives later through
// the callbacks below.
std::wstring AccountBase::doCancelOrder(const OrderInfo& order, int32_t logType) {
    if (isFinished(order.status)) {
        Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：该委托无法撤单", order.orderKey);
        return kCannotCancelText;
    }
    CTP_677::CThostFtdcInputOrderActionField rec;
    trade_request::fillRecord(rec, *this, trade_request::Fill::Common);
    order.fillOrderAction(rec);
    // Request id 0 marks a cancel nobody waits for; OnRspOrderAction looks for a waiting callback
    // only when the id is not 0. Both fields are set after the fill calls so that those can't
    // overwrite them.
    rec.RequestID = 0;
    rec.ActionFlag = '0';
    int result;
    {
        // Held from fetching the API pointer to the end of the call, so the API can't be released
        // in between.
        std::lock_guard lock(sendLock());
        TraderApi* api = getApiUnsafe();
        if (!api) {
            Logs::getInstance().addErrorText(logType, logSource(), kNotLogined);
            return kNotLogined;
        }
        result = api->ReqOrderAction(&rec, 0);
    }
    orderLog().logCancelOrder(rec, result);
    // 0 means only that the library took the request. Whether the order is really cancelled shows
    // in a later report.
    if (result != 0) {
        Logs::getInstance().addErrorText(logType, logSource(), kCancelSendFailedText);
        return kCancelSendFailedText;
    }
    Logs::getInstance().addLog(logType, logSource(), L"撤单：委托号{}", order.orderKey);
    return {};
}

std::wstring AccountBase::cancelOrderByOrderKey(int32_t orderKey, int32_t logType) {
    const std::shared_ptr<OrderInfo> order = m_suit.orders().getOrderInfo(orderKey);
    if (!order) {
        Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：没有找到委托信息", orderKey);
        return kOrderNotFoundText;
    }
    return doCancelOrder(*order, logType);
}

std::wstring AccountBase::cancelOrderByKeyView(const OrderKeyView& key, int32_t logType) {
    return cancelOrderByOrderKey(key.getOrderKey(), logType);
}

// An exchange order gets a cancel request; a month roll has no single exchange order behind it, so
// it is looked up by its id and stopped instead.
std::wstring AccountBase::cancelOrder(const OrderListKey& key, int32_t logType) {
    if (key.kind == OrderListKey::kExchange) return cancelOrderByOrderKey(key.id, logType);
    int32_t id = key.id;
    if (key.kind != OrderListKey::kMonthRoll) {
        VX_ASSERT_FAIL();  // "OrderKeyEx::getOrderLID"
        id = 0;
    }
    std::shared_ptr<TransMonthAccSmartOrder> roll;
    for (const auto& root : getTransMonthOrders()) {
        if (!root) {
            VX_ASSERT_FAIL();
            return kOrderNotFoundText;
        }
        // The static cast relies on getTransMonthOrders listing month rolls only.
        if (root->getID() == id)
            roll = std::static_pointer_cast<TransMonthAccSmartOrder>(root->getOrder()->shared_from_this());
    }
    if (!roll) return kOrderNotFoundText;
    roll->stop();
    return {};
}

// True means the cancels were handed to the pool, not that they succeeded; false means there was
// nothing to cancel.
bool AccountBase::cancelAllOrders(int32_t logType, bool rowCancel) {
    OrderKeyList keys;
    {
        // The list is copied under the shared lock and the lock dropped, since the cancels run
        // later on another thread while the lists may change.
        std::shared_lock lock(*m_keyListsLock);
        if (!m_keyLists[6] || m_keyLists[6]->empty()) return false;
        keys = *m_keyLists[6];
    }
    VXThreadPool::getInstance().add([weak = weakOf(*this), keys = std::move(keys), logType, rowCancel] {
        const std::shared_ptr<AccountBase> acc = weak.lock();
        if (!acc) return;
        for (const OrderListKey& key : keys) {
            // Without rowCancel each key is cancelled as it stands. With it the row is looked up
            // first: of two rows, one checked and one not, only the unchecked one is cancelled.
            if (!rowCancel) {
                acc->cancelOrder(key, logType);
                continue;
            }
            // Rows the user checked are kept.
            const std::shared_ptr<OrderInfoBase> row = acc->getOrderInfoByKey(key);
            if (!row || row->isChecked()) continue;
            // A row that is an exchange order is already at hand and is cancelled without a second
            // lookup; other kinds go through cancelOrder, which can stop a month roll.
            if (auto order = std::dynamic_pointer_cast<OrderInfo>(row)) acc->doCancelOrder(*order, logType);
            else acc->cancelOrder(key, logType);
        }
    });
    return true;
}

bool AccountBase::cancelCodeOrders(const CodeKey& code, int32_t logType) {
    // The keys are fixed at this moment, so orders placed later are left alone. One that finishes
    // before the task reaches it is turned away by doCancelOrder.
    std::vector<OrderKey> keys = m_suit.orders().getRevocableOrderKeys(code);
    if (keys.empty()) return false;
    VXThreadPool::getInstance().add([weak = weakOf(*this), keys = std::move(keys), logType] {
        if (const std::shared_ptr<AccountBase> acc = weak.lock())
            for (const OrderKey& key : keys) acc->cancelOrderByKeyView(key, logType);
    });
    return true;
}

AccountBase::OrderListKey AccountBase::getLastRevocableOrderKey(const CodeKey& code) const {
    return {OrderListKey::kExchange, m_suit.orders().getFirstRevocableOrderKey(code).getOrderKey(), 0};
}

// True means the request was sent and the outcome will come through the callback, possibly on
// another thread and even before this call returns. At most one such cancel can wait for each
// order key.
bool AccountBase::cancelOrderSync(int32_t orderKey, int32_t logType, SyncCancelCallback callback) {
    const int32_t requestId = nextRequestID();
    CTP_677::CThostFtdcInputOrderActionField rec;
    trade_request::fillRecord(rec, *this, trade_request::Fill::Common);
    const std::shared_ptr<OrderInfo> order = m_suit.orders().getOrderInfo(orderKey);
    if (!order) {
        VX_ASSERT_FAIL();
        Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：没有找到委托信息", orderKey);
        return false;
    }
    order->fillOrderAction(rec);
    rec.RequestID = requestId;
    rec.ActionFlag = '0';
    if (!callback) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (orderKey == 0) VX_ASSERT_FAIL();
    ChangeState& st = *m_changes.state;
    uint64_t serial;
    {
        std::lock_guard lock(st.syncLock);
        if (st.sync.count(orderKey)) {
            VX_ASSERT_FAIL();  // one waiting cancel per order
            return false;
        }
        // The entry is stored before sending, because an answer may arrive before ReqOrderAction
        // returns. The serial tells this cancel from a later one of the same order.
        serial = ++st.nextSerial;
        st.sync[orderKey] = ChangeState::SyncEntry{requestId, std::move(callback), rec, serial};
    }
    int result;
    {
        std::lock_guard lock(sendLock());
        TraderApi* api = getApiUnsafe();
        if (!api) {
            // This takes syncLock while sendLock is held. Code that holds syncLock must therefore
            // not ask for sendLock, or the two could deadlock.
            takeSyncCancel(orderKey);
            Logs::getInstance().logError(logType, logSource(), L"[{}]撤单失败：{}", orderKey, kNotLogined);
            return false;
        }
        result = api->ReqOrderAction(&rec, requestId);
    }
    orderLog().logCancelOrder(rec, result);
    if (result != 0) {
        Logs::getInstance().logError(logType, logSource(), L"撤单失败：委托号{}", orderKey);
        if (!takeSyncCancel(orderKey)) VX_ASSERT_FAIL();
        return false;
    }
    // Neither report nor refusal: the callback fails after the time-out.
    const auto due = static_cast<uint32_t>(TimingProfile::getInstance().syncCancelTimeout.count());
    Timers::getInstance().startTimer(due, [weak = weakOf(*this), orderKey, serial] {
        const std::shared_ptr<AccountBase> acc = weak.lock();
        if (!acc) return;
        SyncCancelCallback cb;
        {
            std::lock_guard lock(acc->m_changes.state->syncLock);
            auto& sync = acc->m_changes.state->sync;
            auto it = sync.find(orderKey);
            // The cancel may be settled already, and the same order may have a new one waiting. If
            // this timer belongs to serial 7 and the entry now has serial 8, it is left for its
            // own timer.
            if (it == sync.end() || it->second.serial != serial) return;
            cb = std::move(it->second.callback);
            sync.erase(it);
        }
        // The callback runs after the lock is released, so it may start another cancel without
        // deadlock. The result points to locals, so the callback must copy what it wants to keep.
        CThostFtdcRspInfoField info = failure("撤单超时");
        SyncCancelResult r{nullptr, &info, nullptr};
        cb(&r);
    });
    return true;
}

// Finding and erasing happen under one lock, so when several events compete for a callback just
// one gets it and the rest get null. It is returned uncalled, for the caller to run outside the
// lock.
AccountBase::SyncCancelCallback AccountBase::takeSyncCancel(int32_t orderKey) {
    ChangeState& st = *m_changes.state;
    std::lock_guard lock(st.syncLock);
    auto it = st.sync.find(orderKey);
    if (it == st.sync.end()) return nullptr;
    SyncCancelCallback cb = std::move(it->second.callback);
    st.sync.erase(it);
    return cb;
}

size_t AccountBase::waitingSyncCancels() const {
    std::lock_guard lock(m_changes.state->syncLock);
    return m_changes.state->sync.size();
}

// A missing record or an error id of 0 writes no log line, so callers pass info on unchecked.
void AccountBase::logCancelRefusal(const CThostFtdcRspInfoField* info) const {
    if (!info || info->ErrorID == 0) return;
    LogBrokerError e;
    e.errorId = info->ErrorID;
    e.errorMsg = to_utf8String(account_texts::errorText(*info));
    Logs::getInstance().logError(kLogTradeCancel, logSource(), &e);
}

void AccountBase::OnRspOrderAction(CTP_677::CThostFtdcInputOrderActionField* p, CThostFtdcRspInfoField* info,
                                   int requestId, bool isLast) {
    event_sound::play(kSoundActionRefused);
    if (!info || info->ErrorID == 0 || !isLast) VX_ASSERT_FAIL();
    if (p && p->RequestID != requestId) VX_ASSERT_FAIL();
    if (p && p->RequestID != 0) {
        SyncCancelCallback cb;
        {
            std::lock_guard lock(m_changes.state->syncLock);
            auto& sync = m_changes.state->sync;
            // The map is keyed by order key while the answer carries a request id, hence the walk
            // over the entries. Moving the callback out and erasing its entry keeps the timer from
            // calling it again.
            for (auto it = sync.begin(); it != sync.end(); ++it) {
                if (it->second.requestId != p->RequestID) continue;
                cb = std::move(it->second.callback);
                sync.erase(it);
                break;
            }
        }
        if (cb) {
            SyncCancelResult r{p, info, nullptr};
            cb(&r);
        }
    }
    logCancelRefusal(info);
}

void AccountBase::OnErrRtnOrderAction(CTP_677::CThostFtdcOrderActionField* p, CThostFtdcRspInfoField* info) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The exchange refused the cancel: a synchronous cancel's callback hears it
    // by its request id, else by the order's exchange identity.
    SyncCancelCallback cb;
    // Holds a copy of the sent action, since the entry is erased before the callback gets a
    // pointer to it.
    CTP_677::CThostFtdcInputOrderActionField action{};
    {
        std::lock_guard lock(m_changes.state->syncLock);
        auto& sync = m_changes.state->sync;
        for (auto it = sync.begin(); it != sync.end(); ++it) {
            const auto& a = it->second.action;
            // Id 0 is ruled out because it marks cancels without a callback.
            const bool byRequest = p->RequestID != 0 && it->second.requestId == p->RequestID;
            // An empty system id would equal that of any waiting cancel whose own is still empty,
            // so it must be filled. The exchange is compared too, as the number alone doesn't
            // identify an order across exchanges.
            const bool bySysId = p->OrderSysID[0] && std::strncmp(a.OrderSysID, p->OrderSysID, sizeof a.OrderSysID) == 0 &&
                                 std::strncmp(a.ExchangeID, p->ExchangeID, sizeof a.ExchangeID) == 0;
            if (!byRequest && !bySysId) continue;
            cb = std::move(it->second.callback);
            action = a;
            sync.erase(it);
            break;
        }
    }
    // Used when the library gives no error record, so the callback gets an error in either case.
    CThostFtdcRspInfoField none = failure("撤单被拒绝");
    if (cb) {
        SyncCancelResult r{&action, info ? info : &none, nullptr};
        cb(&r);
    }
    logCancelRefusal(info);
}

void AccountBase::failSyncCancels(const char* why) {
    std::map<int32_t, ChangeState::SyncEntry> waiting;
    {
        std::lock_guard lock(m_changes.state->syncLock);
        // The swap empties the shared map in one step and lets the callbacks run without the lock.
        // A cancel that a callback starts goes into the emptied map and isn't failed by this loop;
        // timers of the old entries find nothing.
        waiting.swap(m_changes.state->sync);
    }
    CThostFtdcRspInfoField info = failure(why);
    for (auto& [key, entry] : waiting) {
        SyncCancelResult r{&entry.action, &info, nullptr};
        entry.callback(&r);
    }
}
