/*
 * Caches margin and commission rates and remembers which rate queries are still under way. A
 * stored rate stays until the caches are cleared: a later one for the same key does not replace
 * it. Queries are held by weak reference, so one counts as pending only while its request object
 * lives. Margin and commission data have separate locks, which are never held together.
 */
#include "Trade/VXTrade/Account/AccRateCaches.h"

#include <mutex>

#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"

AccRateCaches::Added AccRateCaches::addMarginRate(const MarginRatePtr& rate) {
    if (!rate || !rate->codeKey) {
        VX_ASSERT_FAIL();
        return Added::kRefused;
    }
    std::unique_lock lock(m_marginLock);
    return m_margin.try_emplace(MarginRateKey{rate->codeKey.get(), rate->hedgeFlag}, rate).second ? Added::kNew
                                                                                                   : Added::kKept;
}

AccRateCaches::Added AccRateCaches::addCommissionRate(const CommissionRatePtr& rate) {
    if (!rate || !rate->codeKey) {
        VX_ASSERT_FAIL();
        return Added::kRefused;
    }
    std::unique_lock lock(m_commissionLock);
    auto [it, added] = m_commission.try_emplace(rate->codeKey.get(), rate);
    if (added) return Added::kNew;
    // A second rate that differs is only recorded by the assertion; the first one keeps its place.
    if (!(*it->second == *rate)) VX_ASSERT_FAIL();
    return Added::kKept;
}

MarginRatePtr AccRateCaches::findMarginRate(const CodeKey& key, char hedgeFlag) const {
    std::shared_lock lock(m_marginLock);
    auto it = m_margin.find(MarginRateKey{key.get(), hedgeFlag});
    return it == m_margin.end() ? nullptr : it->second;
}

CommissionRatePtr AccRateCaches::findCommissionRate(const CodeKey& key) const {
    if (!key) return nullptr;
    // Fetched before the lock is taken, so that this call does not run under it.
    CodeInfoPtr info = key.getCodeInfo();
    std::shared_lock lock(m_commissionLock);
    if (auto it = m_commission.find(key.get()); it != m_commission.end()) return it->second;
    // The code's own rate wins; with only a product rate stored, a code of that product gets that
    // one.
    if (info && info->productKey) {
        if (auto it = m_commission.find(info->productKey.get()); it != m_commission.end()) return it->second;
    }
    return nullptr;
}

bool AccRateCaches::isMarginQueryPending(const CodeKey& key, char hedgeFlag) const {
    std::shared_lock lock(m_marginLock);
    auto it = m_marginQueries.find(MarginRateKey{key.get(), hedgeFlag});
    return it != m_marginQueries.end() && !it->second.expired();
}

void AccRateCaches::setMarginQuery(const CodeKey& key, char hedgeFlag, const TradeRequestPtr& request) {
    std::unique_lock lock(m_marginLock);
    // Queries whose request is gone are swept out here, which keeps the map from growing with each
    // key ever asked.
    std::erase_if(m_marginQueries, [](const auto& entry) { return entry.second.expired(); });
    m_marginQueries[MarginRateKey{key.get(), hedgeFlag}] = request;
}

bool AccRateCaches::isCommissionQueryPending(const CodeKey& key) const {
    std::shared_lock lock(m_commissionLock);
    // Matches the exact key only: a pending query for the product is not found under one of its
    // codes, unlike the fallback in findCommissionRate.
    auto it = m_commissionQueries.find(key);
    return it != m_commissionQueries.end() && !it->second.expired();
}

void AccRateCaches::setCommissionQuery(const CodeKey& key, const TradeRequestPtr& request) {
    std::unique_lock lock(m_commissionLock);
    std::erase_if(m_commissionQueries, [](const auto& entry) { return entry.second.expired(); });
    m_commissionQueries[key] = request;
}

void AccRateCaches::clear() {
    {
        std::unique_lock lock(m_commissionLock);
        m_commission.clear();
        // Drops only the weak references: the requests themselves are not cancelled, and a rate
        // added afterwards is stored as new.
        m_commissionQueries.clear();
    }
    std::unique_lock lock(m_marginLock);
    m_margin.clear();
    m_marginQueries.clear();
}

size_t AccRateCaches::marginRateCount() const {
    std::shared_lock lock(m_marginLock);
    return m_margin.size();
}

size_t AccRateCaches::commissionRateCount() const {
    std::shared_lock lock(m_commissionLock);
    return m_commission.size();
}
