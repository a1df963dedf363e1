/*
 * Keeps listeners in a vector sorted by key and passes each report to those whose key matches.
 * regOrderNotify inserts by binary search, and onRtnOrder depends on that order for its own
 * search.
 */
#include "Trade/VXTrade/OrderNotifys.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Include/VXLog.h"

namespace {

int32_t nextNotifyId() {
    static std::atomic<int32_t> counter{0};
    for (;;) {
        // Wraps like the unsigned counter it stands for; 0 is never handed out.
        int32_t id = static_cast<int32_t>(static_cast<uint32_t>(counter.fetch_add(1, std::memory_order_relaxed)) + 1u);
        // fetch_add returns the old value, so the first id is 1. A counter at -1 yields 0, and the
        // loop goes round once more to yield 1.
        if (id != 0) return id;
    }
}

}  // namespace

int32_t OrderNotifys::regOrderNotify(int32_t key, Callback callback) {
    auto info = std::make_shared<_tagNotifyInfo>();
    info->id = nextNotifyId();
    info->key = key;
    info->callback = std::move(callback);
    std::unique_lock lock(lock_);
    // Lands behind the last equal key: with keys 3, 5, 5, 8 a new 5 goes before the 8. An equal
    // key can thus only stand directly in front.
    auto it = std::upper_bound(infos_.begin(), infos_.end(), key, LessInfo());
    if (it != infos_.begin() && (*std::prev(it))->key == key) VX_ASSERT_FAIL();
    infos_.insert(it, info);
    return info->id;
}

void OrderNotifys::unregOrderNotify(int32_t id) {
    std::unique_lock lock(lock_);
    // The order is by key, not id, so the search is linear.
    for (auto it = infos_.begin(); it != infos_.end(); ++it) {
        if (!*it) {
            VX_ASSERT_FAIL();
            continue;
        }
        if ((*it)->id == id) {
            infos_.erase(it);
            return;
        }
    }
    VX_ASSERT_FAIL();
}

void OrderNotifys::onRtnOrder(const std::shared_ptr<OrderInfo>& order, int32_t brokerOrderSeq) {
    std::vector<InfoPtr> matched;
    {
        std::shared_lock lock(lock_);
        auto [first, last] = std::equal_range(infos_.begin(), infos_.end(), brokerOrderSeq, LessInfo());
        // The copied pointers keep the listeners alive, so one removed during the calls is still
        // called for this report.
        matched.assign(first, last);
    }
    for (const InfoPtr& info : matched) {
        if (!info) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (info->callback) info->callback(order);
    }
}

void OrderNotifys::clear() {
    std::vector<InfoPtr> old;
    {
        std::unique_lock lock(lock_);
        old.swap(infos_);
    }
    // The callbacks go after the lock is released: they may hold what registers.
}

size_t OrderNotifys::size() const {
    std::shared_lock lock(lock_);
    return infos_.size();
}
