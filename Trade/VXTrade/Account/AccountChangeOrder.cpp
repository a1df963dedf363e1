// Changes of a working order: a new price is carried out by the order's final
// order (cancel, then the rest again at the price), adopting an order typed at
// another terminal first; a new volume by the account (cancel, then a fresh
// order of the new volume once the cancellation is reported, dropped when no
// cancellation comes within the time-out).

#include <algorithm>
#include <mutex>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountChangeState.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

namespace {

using Change = AccountBase::ChangeState::VolumeChange;

// Compares a waiting change with a bare order key for the binary search in onRtnOrderChangeVolume.
// It must agree with the ascending order that changeOrderVolume keeps on insertion, or lower_bound
// would miss entries.
bool lessKey(const std::shared_ptr<Change>& c, int32_t key) {
    if (!c) {
        VX_ASSERT_FAIL();
        return false;
    }
    return c->orderKey < key;
}

}  // namespace

// An order that already has a final order in this account takes the new price itself; one that has
// none is first wrapped by toAccSmartOrder. The answer is that of changeOrderPriceLocked, or false
// when the account has no OrderInfo for the key either.
bool AccountBase::changeOrderPrice(const OrderKeyView& key, double price, int32_t logType) {
    const int32_t orderKey = key.getOrderKey();
    if (const std::shared_ptr<FinalOrderBase> final = getFinalOrder(orderKey)) {
        Logs::getInstance().addLog(logType, logSource(), L"[{}:{}]改单：委托号{}，价格{}", final->getRootID(),
                                   final->getID(), orderKey, price);
        return final->changeOrderPriceLocked(key, price, static_cast<uint32_t>(logType));
    }
    Logs::getInstance().addLog(logType, logSource(), L"改单：委托号{}，价格{}", orderKey, price);
    const auto adopted = toAccSmartOrder(orderKey);
    return adopted.second && adopted.second->changeOrderPriceLocked(key, price, static_cast<uint32_t>(logType));
}

// Links a new root and a plain final order to each other before either enters the account's lists,
// so whoever finds them there sees a running root that already has its order. A key without an
// OrderInfo gives a pair of nulls.
std::pair<std::shared_ptr<RootSmartOrderBase>, std::shared_ptr<FinalOrderBase>> AccountBase::toAccSmartOrder(
    int32_t orderKey) {
    const std::shared_ptr<OrderInfo> order = m_suit.orders().getOrderInfo(orderKey);
    if (!order) {
        VX_ASSERT_FAIL();
        return {};
    }
    auto root = std::make_shared<AccSmartOrder>(*this, *order, 0);
    auto final = std::make_shared<PlainFinalOrder>(root.get(), root);
    // The order as the broker names it: its key of the session that sent it.
    final->setSession(order->frontId, order->sessionId);
    final->setOrderID(orderKey);
    {
        std::unique_lock lock(root->rootLock());
        root->setRootAction_rw(RootSmartOrderBase::kRunning);
        root->setOrder(final);
    }
    // Aliasing constructor: the pointer views the root as its base class but shares the ownership
    // count of root.
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    addOrder(part);
    addFinalOrder(final);
    return {part, final};
}

// Files the change before asking for the cancellation, since the report may come in before that
// call returns. True means only that the cancellation was requested: the new order follows in
// onRtnOrderChangeVolume, or the timer drops the change.
bool AccountBase::changeOrderVolume(const OrderKeyView& key, int32_t volume) {
    auto change = std::make_shared<Change>();
    change->orderKey = key.getOrderKey();
    change->volume = volume;
    change->logType = kLogUserChangeVolume;
    Logs::getInstance().addLog(kLogUserChangeVolume, logSource(), L"改单：委托号{}，数量{}", change->orderKey, volume);
    ChangeState& st = *m_changes.state;
    {
        std::unique_lock lock(st.volumeLock);
        // upper_bound puts a new entry behind those of the same key: with keys 3, 7, 7, 9 waiting,
        // another 7 goes in just before the 9. Of two changes of one order the older is thus found
        // first.
        st.volumes.insert(std::upper_bound(st.volumes.begin(), st.volumes.end(), change->orderKey,
                                           [](int32_t k, const std::shared_ptr<Change>& c) { return k < c->orderKey; }),
                          change);
    }
    const auto due = static_cast<uint32_t>(TimingProfile::getInstance().changeVolumeTimeout.count());
    std::weak_ptr<AccountBase> weak = std::dynamic_pointer_cast<AccountBase>(shared_from_this());
    // Weak, because the timer is a member of the change: a strong reference in its own callback
    // would form a cycle, and the change with its timer would not be destroyed.
    std::weak_ptr<Change> weakChange = change;
    change->timer.start(due, 0, [weak, weakChange] {
        const std::shared_ptr<AccountBase> acc = weak.lock();
        const std::shared_ptr<Change> pending = weakChange.lock();
        if (!acc || !pending) return;
        {
            auto& volumes = acc->m_changes.state->volumes;
            std::unique_lock lock(acc->m_changes.state->volumeLock);
            auto it = std::find(volumes.begin(), volumes.end(), pending);
            // Whoever erases the entry decides the outcome. If the cancellation was reported
            // first, the entry is gone and nothing is logged; once it is erased here, a late
            // report starts no order from it.
            if (it == volumes.end()) return;
            volumes.erase(it);
        }
        Logs::getInstance().addLogText(kLogUserChangeVolume, acc->logSource(), L"撤单超时，将取消改量操作");
        CompanyMsgCenter::getInstance()._post(kMsgLogRecord);
    });
    if (cancelOrderByKeyView(key, kLogUserChangeVolume).empty()) return true;
    std::shared_ptr<Change> dropped;  // its timer stops outside the lock
    {
        std::unique_lock lock(st.volumeLock);
        // Searched by pointer, not by key, as another change of the same order may share the key.
        // The report or the time-out may already have taken it.
        auto it = std::find(st.volumes.begin(), st.volumes.end(), change);
        if (it != st.volumes.end()) {
            dropped = *it;
            st.volumes.erase(it);
        }
    }
    return false;
}

void AccountBase::onRtnOrderChangeVolume(const OrderInfo& order) {
    if (order.status != OrderStatus::Canceled) return;
    std::shared_ptr<Change> change;
    {
        ChangeState& st = *m_changes.state;
        std::unique_lock lock(st.volumeLock);
        auto it = std::lower_bound(st.volumes.begin(), st.volumes.end(), order.orderKey, lessKey);
        // lower_bound stops at the first key not below the wanted one, so a different key here
        // means that no volume change waits for this order.
        if (it == st.volumes.end() || (*it)->orderKey != order.orderKey) return;
        change = *it;
        st.volumes.erase(it);
    }
    InsertOrderInfoEx request;
    static_cast<InsertOrderInfo&>(request) = InsertOrderInfo::fromOrderField(order);
    // The wanted volume replaces the reported one as it is, not as a difference: an order of 10
    // changed to 4 is started anew with 4.
    request.volume = change->volume;
    request.code = order.codeKey;
    request.target = SelAccGroup(shared_from_this());
    TradeOrders::startOrder(request, static_cast<uint32_t>(change->logType));
}

size_t AccountBase::pendingVolumeChanges() const {
    std::shared_lock lock(m_changes.state->volumeLock);
    return m_changes.state->volumes.size();
}
