/*
 * Counts orders and cancellations in entries kept sorted by trade code text and then by account
 * identity. A report finds its entry by binary search and adds its order key to the entry's sets,
 * or creates an entry that counts it at once. The counters are simply the sizes of those sets.
 * Entries taken over through addEntry are shared, not copied, so later counts made through their
 * first owner show in both statistics.
 */
#include "Trade/VXTrade/Position/OrderStatistic.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeDataType.h"

namespace {

int compareEntry(const OrderStatInfo& e, const std::string& code, const AccountBase* acc) {
    const int c = std::strcmp(tradeCodeOf(e.codeKey).c_str(), code.c_str());
    if (c != 0) return c;
    // std::less orders pointers to unrelated objects consistently, which a plain < does not
    // promise; the binary searches depend on that.
    return std::less<const AccountBase*>()(e.accountIdentity, acc) ? -1 : (e.accountIdentity == acc ? 0 : 1);
}

// Keys grow through the day: a report is mostly of the entry's newest order,
// new (appended at the end without a search) or again; only a report of an
// older order searches the set.
void countKey(std::set<int32_t>& keys, int32_t key) {
    if (keys.empty() || *keys.rbegin() < key) keys.emplace_hint(keys.end(), key);
    else if (*keys.rbegin() != key) keys.insert(key);
}

}  // namespace

OrderStatInfo::OrderStatInfo(const std::shared_ptr<AccountBase>& acc, const OrderInfo& order)
    : codeKey(order.codeKey), account(acc), accountIdentity(acc.get()) {
    addOrder(order);
}

void OrderStatInfo::addOrder(const OrderInfo& order) {
    if (order.status == OrderStatus::Canceled) {
        countKey(cancelledKeys, order.orderKey);
        cancellations = static_cast<int32_t>(cancelledKeys.size());
    }
    countKey(orderKeys, order.orderKey);
    orders = static_cast<int32_t>(orderKeys.size());
}

void OrderStatistic::addOrderInfo(const std::shared_ptr<AccountBase>& account, const OrderInfo& order) {
    if (!order.codeKey) {
        VXLOG_WARN("OrderStatistic::addOrder no Trade Code Key");
        return;
    }
    const std::string code = tradeCodeOf(order.codeKey);
    std::unique_lock lock(lock_);
    // The value 0 is only there because lower_bound asks for one; the lambda ignores it and
    // compares each entry with the captured code and account.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const auto& e, int) {
        return compareEntry(*e, code, account.get()) < 0;
    });
    if (at != entries_.end() && compareEntry(**at, code, account.get()) == 0) {
        (*at)->addOrder(order);
        return;
    }
    entries_.insert(at, std::make_shared<OrderStatInfo>(account, order));
}

void OrderStatistic::addEntry(const std::shared_ptr<OrderStatInfo>& entry) {
    if (!entry) return;
    const std::string code = tradeCodeOf(entry->codeKey);
    std::unique_lock lock(lock_);
    auto at = std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const auto& e, int) {
        // The raw identity is compared, not the weak pointer, so an entry keeps its place in the
        // order even after its account is gone.
        return compareEntry(*e, code, entry->accountIdentity) < 0;
    });
    if (at != entries_.end() && compareEntry(**at, code, entry->accountIdentity) == 0) return;
    entries_.insert(at, entry);
}

void OrderStatistic::clear() {
    std::unique_lock lock(lock_);
    entries_.clear();
}
