// Snapshot and trend requests of the main quote connection: batched snapshot
// frames and the guard that keeps a refreshed list from asking again for what
// is awaited; one trend request in flight per instrument.

#include <string>

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "VXQuotation/Vexo/TrendDataRequest.h"

namespace {
// A frame is closed once its payload or instrument count passes these.
constexpr size_t kFramePayloadLimit = 4000;
constexpr size_t kFrameCountLimit = 990;
constexpr std::string_view kFrameHead = "1=10|2=   ";  // three places for the count
}  // namespace

bool QuoteServer::addReqDynDataUnsafe(const CodeKey& vxKey) {
    if (!vxKey) return false;
    const auto now = std::chrono::steady_clock::now();
    auto [it, inserted] = m_awaitedDynData.try_emplace(vxKey, now);
    if (inserted) return true;
    if (now - it->second < TimingProfile::getInstance().quoteDynDataGuard) return false;
    it->second = now;
    const auto* key = static_cast<const VXCodeKey*>(vxKey.get());
    VXLOG_TRACE("ReqDynData TimeOut [{}, {}]", key->getMarketId(), key->code());
    return true;
}

void QuoteServer::onQryQuotaDataReceived(const QuoteDataPtr& quote) {
    if (!VX_ASSERT(quote)) return;
    const CodeKey vx = quote->getVXCodeKey();
    size_t answered = 0;
    {
        std::lock_guard<std::mutex> rl(sendBuffer().mutex());
        answered = m_awaitedDynData.erase(vx);
    }
    // One line per answered request (repeats are held back for seconds).
    if (const VXCodeKey* key = vx.asVXCodeKey(); key && answered != 0)
        VXLOG_INFO("[VXQuote] snapshot {},{} received", key->getMarketId(), key->code());
}

bool QuoteServer::requestDynData(const std::vector<CodeKey>& keys) {
    if (keys.empty() || !VexoProtocolParsers::getInstance().isLoaded()) return true;
    if (!isSocketValid()) return false;
    SendRing& ring = sendBuffer();
    std::lock_guard<std::mutex> rl(ring.mutex());
    std::lock_guard<std::mutex> pl(pendingMutex());

    std::string payload(kFrameHead);
    size_t count = 0;
    size_t frames = 0;
    auto closeFrame = [&]() {
        // The count overwrites its places from the first one ("7  ").
        const std::string digits = std::to_string(count);
        payload.replace(7, digits.size(), digits);
        payload += "|6=0";
        if (!FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, nextRequestNo(), std::string_view(payload))) {
            VXLOG_WARN("VX Quota Send Frame Failed");
            return false;
        }
        payload.assign(kFrameHead);
        count = 0;
        ++frames;
        return true;
    };
    for (const CodeKey& key : keys) {
        const CodeKey vx = key.getVXCodeKey();
        const auto* vxKey = dynamic_cast<const VXCodeKey*>(vx.get());
        if (!vxKey) continue;
        // A key without code text would end the frame early for the server
        // while the count says more: it is left out, not counted.
        if (vxKey->code().empty()) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!addReqDynDataUnsafe(vx)) continue;
        payload += fmt::format("|3={}|4={}", static_cast<uint32_t>(vxKey->getMarketId()), vxKey->code());
        ++count;
        if ((payload.size() > kFramePayloadLimit || count > kFrameCountLimit) && !closeFrame()) return false;
    }
    // A request whose instruments are all awaited still sends its (empty) frame.
    if ((count > 0 || frames == 0) && !closeFrame()) return false;
    notifySend();
    return true;
}

bool QuoteServer::requestTrendData(const CodeKey& key, uint16_t startTime) {
    const CodeKey vx = key ? key.getVXCodeKey() : CodeKey();
    const VXCodeKey* vxKey = vx.asVXCodeKey();
    // A key without code text would end the frame at its "|3=" for the server.
    if (!vxKey || vxKey->code().empty() || !VexoProtocolParsers::getInstance().isLoaded()) {
        VX_ASSERT_FAIL();
        return false;
    }
    auto req = std::make_shared<TrendDataRequest>(vx, startTime, m_trendsInFlight);
    if (!m_trendsInFlight->insert(vx, req.get())) return false;
    // A request that cannot go out frees its instrument when it is released here.
    return request(req);
}

bool QuoteServer::isTrendInFlight(const CodeKey& vxKey) const { return m_trendsInFlight->contains(vxKey); }
