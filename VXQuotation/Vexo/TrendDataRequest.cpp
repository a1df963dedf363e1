/*
 * Keeps a lock-guarded map from instrument to the request holding it, and writes that request's
 * frame into the send ring. The request shares ownership of the map, so its destructor can still
 * give the entry back when the map's other owners are gone.
 */
#include "VXQuotation/Vexo/TrendDataRequest.h"

#include <mutex>

#include "Include/VXLog.h"
#include "VXQuotation/Vexo/FrameBuffer.h"

bool TrendsInFlight::insert(const CodeKey& key, const void* request) {
    std::unique_lock lock(m_lock);
    // An existing entry stays untouched, so a refused insert never displaces the holder.
    return m_keys.try_emplace(key, request).second;
}

void TrendsInFlight::erase(const CodeKey& key, const void* request) {
    std::unique_lock lock(m_lock);
    auto it = m_keys.find(key);
    // The pointer is only compared, never followed. A request whose insert was refused leaves the
    // holder's entry alone here.
    if (it != m_keys.end() && it->second == request) m_keys.erase(it);
}

void TrendsInFlight::clear() {
    std::unique_lock lock(m_lock);
    m_keys.clear();
}

bool TrendsInFlight::contains(const CodeKey& key) const {
    std::shared_lock lock(m_lock);
    return m_keys.count(key) > 0;
}

TrendDataRequest::~TrendDataRequest() {
    if (m_inFlight) m_inFlight->erase(m_key, this);
}

bool TrendDataRequest::start(SendRing& ring) {
    const VXCodeKey* key = m_key.asVXCodeKey();
    if (!key) {
        VX_ASSERT_FAIL();
        return false;
    }
    const uint32_t market = static_cast<uint32_t>(key->getMarketId());
    if (m_startTime == kWholeDay)
        return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=11|2=", market, "|3=",
                                           key->code(), "|4=0|5=0|6=0");
    // From bar 570 the text ends in 6=570|7=0; the whole-day form sends 6=0 and no field 7.
    return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=11|2=", market, "|3=", key->code(),
                                       "|4=0|5=0|6=", uint32_t(m_startTime), "|7=0");
}

void TrendDataRequest::onError(uint32_t code, std::wstring_view text) {
    if (code == QRE_CLOSED) return;
    QuoteRequestInfo::onError(code, text);
}
