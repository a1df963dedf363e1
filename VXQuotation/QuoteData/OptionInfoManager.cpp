/*
 * Answers option lookups from stored records and asks the quote server, market by market, for what
 * is absent or stale. A lookup that finds no current record sends a request and leaves it pending;
 * the reply stores its records and posts a message, while a time-out only clears the pending
 * entry. The record lock guards both record maps, the request mutex the pending and received sets
 * and the sender. The sender must be set before the first lookup, or no request goes out.
 */
#include "VXQuotation/QuoteData/OptionInfoManager.h"

#include <utility>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/Thread/Timer.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Vexo/OptInfoRequest.h"

namespace {

// The option's quote key: the key itself, else the one its record holds.
CodeKey quoteKeyOf(const CodeKey& code) { return code.asVXCodeKey() ? code : code.getVXCodeKey(); }

}  // namespace

int32_t OptionInfoManager::LessOptInfoRequestByMarketID::marketOf(const std::shared_ptr<OptInfoRequest>& req) {
    if (!req) {
        VX_ASSERT_FAIL();
        return INT32_MIN;
    }
    return req->getMarketId();
}

OptionInfoManager::OptionInfoManager() {
    // Pending requests stop their timers and post through the hub when the
    // manager goes: both are built first, so they are destroyed after it.
    Timers::getInstance();
    CompanyMsgCenter::getInstance();
}

OptionInfoManager& OptionInfoManager::getInstance() {
    static OptionInfoManager instance;
    return instance;
}

void OptionInfoManager::install() {
    CatalogueServices::update([this](CatalogueServices& s) {
        s.optionInfo = [this](const CodeKey& quoteKey) { return getOptInfo(quoteKey); };
    });
}

void OptionInfoManager::setSender(Sender sender) {
    std::lock_guard lock(m_requestMutex);
    m_sender = std::move(sender);
}

CodeKey OptionInfoManager::getProductKey(const CodeKey& code) {
    if (!code) return {};
    CodeInfoPtr info = toCodeInfo(code->getCodeInfoBase());
    return info ? info->productKey : CodeKey();
}

OptionInfoPtr OptionInfoManager::getOptInfo(const CodeKey& code) {
    if (!code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const CodeKey vx = quoteKeyOf(code);
    // Still held when requestOptInfo takes the request mutex below, so no code may take the record
    // lock while holding that mutex.
    std::shared_lock lock(m_recordLock);
    OptionInfoPtr found;
    if (auto it = m_infos.find(vx.get()); vx && it != m_infos.end()) found = *it;
    if (!found) {
        const CodeKey product = getProductKey(code);
        if (auto it = m_byProduct.find(product); product && it != m_byProduct.end()) found = it->second;
    }
    // A replaced record is still returned, so the caller has the old values until the reply
    // arrives. Once the market is received, an option without any record gives null and sends
    // nothing more.
    if (!found || found->isReplaced()) requestOptInfo(code);
    return found;
}

void OptionInfoManager::requestOptInfo(const CodeKey& code) {
    const CodeKey vx = code ? quoteKeyOf(code) : CodeKey();
    const VXCodeKey* key = vx.asVXCodeKey();
    if (!key) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard lock(m_requestMutex);
    requestOptInfoUnsafe(key->getMarketId());
}

void OptionInfoManager::requestOptInfoUnsafe(int32_t marketId) {
    if (m_received.count(marketId) || m_pending.find(marketId) != m_pending.end()) return;
    auto req = std::make_shared<OptInfoRequest>(marketId);
    // The sender runs under the request mutex and must not call back into a method that locks it.
    // A reply handled on another thread waits for that mutex, and so finds the request already
    // inserted below.
    if (!m_sender || !m_sender(req)) {
        // A later lookup tries again.
        VX_ASSERT_FAIL();
        return;
    }
    m_pending.insert(std::move(req));
}

void OptionInfoManager::onOptInfoReceived(const OptInfoRequest& req,
                                          const std::vector<std::shared_ptr<OptionInfo>>& infos) {
    {
        std::unique_lock lock(m_recordLock);
        std::set<const CodeKeyBase*> productsMet;  // products met earlier in this reply
        const bool checkProducts = CatalogueServices::isDebugMode();
        for (const std::shared_ptr<OptionInfo>& info : infos) {
            if (!info || !info->code) continue;
            // The set refuses a second record with the same key, so the old one is marked and
            // erased first; of duplicates in one reply the last stays.
            if (auto it = m_infos.find(info->code.get()); it != m_infos.end()) {
                (*it)->setReplaced();
                m_infos.erase(it);
            }
            m_infos.insert(info);
            const CodeKey product = getProductKey(info->code);
            if (!product) continue;
            // The first record of a product becomes its representative and stays until replaced.
            // If A represents A and B, a new B leaves the slot alone; a new A marks the old one
            // replaced above and takes the slot.
            auto [slot, added] = m_byProduct.try_emplace(product, info);
            if (!added) {
                if (checkProducts && productsMet.count(product.get())) {
                    // One product, one contract unit and one exercise style.
                    if (slot->second->optionUnit != info->optionUnit) VX_ASSERT_FAIL();
                    if (slot->second->exerciseStyle != info->exerciseStyle) VX_ASSERT_FAIL();
                }
                if (slot->second->isReplaced()) slot->second = info;
            }
            productsMet.insert(product.get());
        }
    }
    std::shared_ptr<OptInfoRequest> done;  // released outside the mutex: it stops its timer
    {
        std::lock_guard lock(m_requestMutex);
        // Entered under the same lock that removes the pending entry, so no lookup sees the market
        // in neither set and asks again.
        m_received.insert(req.getMarketId());
        auto it = m_pending.find(req.getMarketId());
        if (it == m_pending.end()) {
            // Timed out before: stored all the same, but announced no more.
            VX_ASSERT_FAIL();
        } else {
            done = *it;
            m_pending.erase(it);
        }
    }
    if (done) CompanyMsgCenter::getInstance()._post(kMsgOptionInfo);
}

void OptionInfoManager::onOptInfoTimeout(const OptInfoRequest& req) {
    std::vector<std::shared_ptr<OptInfoRequest>> dropped;  // released outside the mutex
    // Declared after dropped and so destroyed before it: the mutex is free when the requests go.
    // Until then dropped keeps req alive for the log line.
    std::lock_guard lock(m_requestMutex);
    auto [from, to] = m_pending.equal_range(req.getMarketId());
    dropped.assign(from, to);
    m_pending.erase(from, to);
    VXLOG_WARN("option information of market {} timed out", req.getMarketId());
}

void OptionInfoManager::reset() {
    {
        // A shared lock is enough: the set is unchanged and the replaced flag is atomic.
        std::shared_lock lock(m_recordLock);
        for (const OptionInfoPtr& info : m_infos) info->setReplaced();
    }
    std::set<std::shared_ptr<OptInfoRequest>, LessOptInfoRequestByMarketID> dropped;
    {
        std::lock_guard lock(m_requestMutex);
        dropped.swap(m_pending);
        m_received.clear();
    }
}

bool OptionInfoManager::isPending(int32_t marketId) const {
    std::lock_guard lock(m_requestMutex);
    return m_pending.find(marketId) != m_pending.end();
}

bool OptionInfoManager::isReceived(int32_t marketId) const {
    std::lock_guard lock(m_requestMutex);
    // Stays true until reset, also when the reply came after its time-out.
    return m_received.count(marketId) > 0;
}
