#include "VXQuotation/VXQuotation.h"

#include <mutex>

#include "Include/VXLog.h"
#include "VXQuotation/ArbCodeInfo.h"

VXQuotation& VXQuotation::getInstance() {
    static VXQuotation instance;
    return instance;
}

QuoteDataPtr VXQuotation::find(const std::shared_mutex& lock, const QuoteMap& map, const CodeKeyBase* key) {
    std::shared_lock<std::shared_mutex> lk(const_cast<std::shared_mutex&>(lock));
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

bool VXQuotation::onQuoteDataPush(const std::shared_ptr<QuoteData>& quote) {
    if (!quote || !quote->codeKey) return false;
    const CodeKeyBase* key = quote->codeKey.get();
    QuoteDataPtr previous = find(m_pushLock, m_pushed, key);
    if (!quote->adjust(previous.get())) return false;
    std::unique_lock<std::shared_mutex> lk(m_pushLock);
    m_pushed[key] = quote;
    return true;
}

bool VXQuotation::onQuoteDataReply(const std::shared_ptr<QuoteData>& quote) {
    if (!quote || !quote->codeKey) return false;
    QuoteDataPtr previous = findQuoteData(quote->codeKey);
    if (!quote->adjust(previous.get())) return false;
    std::unique_lock<std::shared_mutex> lk(m_replyLock);
    m_replied[quote->codeKey.get()] = quote;
    return true;
}

QuoteDataPtr VXQuotation::findQuoteData(const CodeKey& key) const {
    if (!key) return nullptr;
    if (QuoteDataPtr pushed = find(m_pushLock, m_pushed, key.get())) return pushed;
    return find(m_replyLock, m_replied, key.get());
}

QuoteDataPtr VXQuotation::getQuoteData(const CodeKey& key) const {
    if (!key) return nullptr;
    if (key->getType() == CKT_ARB) {
        std::shared_ptr<ArbCodeInfo> arb = key.getArbCodeInfo();
        return arb ? arb->getCurrentQuote() : nullptr;
    }
    return findQuoteData(key);
}
