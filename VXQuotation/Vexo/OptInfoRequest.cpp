/*
 * Asks for one market's option information and passes the answer on. Once start has queued the
 * frame, it arms the timer. While the reply is read, getParser hands out the connection's cached
 * parser and notes it, and onFinished empties the noted parsers into one list for
 * OptionInfoManager.
 */
#include "VXQuotation/Vexo/OptInfoRequest.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"

DynPackageParser* OptInfoRequest::getParser(DynParserCache& cache, int package) {
    if (package != 5) VX_ASSERT_FAIL();
    DynPackageParser* parser = cache.get(package);
    auto* options = dynamic_cast<OptionsInfoDPParserBase*>(parser);
    // A parser is emptied only when first noted; doing so on a later call would throw away records
    // already read from this reply.
    if (options && std::find(m_parsers.begin(), m_parsers.end(), options) == m_parsers.end()) {
        options->takeInfos();
        m_parsers.push_back(options);
    }
    return parser;
}

bool OptInfoRequest::start(SendRing& ring) {
    if (getRequestNo() == 0) VX_ASSERT_FAIL();
    if (!FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=5|2=1|3=",
                                     static_cast<uint32_t>(m_marketId)))
        return false;
    // Needs the request to be owned by a shared_ptr already; otherwise the weak link is empty and
    // the time-out does nothing.
    std::weak_ptr<OptInfoRequest> weak = weak_from_this();
    // A configured time-out of 0 or less becomes 1.
    const auto due = std::max<int64_t>(1, TimingProfile::getInstance().quoteOptInfoTimeout.count());
    m_timer.start(static_cast<uint32_t>(due), 0, [weak] {
        if (std::shared_ptr<OptInfoRequest> self = weak.lock()) OptionInfoManager::getInstance().onOptInfoTimeout(*self);
    });
    return true;
}

void OptInfoRequest::onFinished() {
    std::vector<std::shared_ptr<OptionInfo>> infos;
    for (OptionsInfoDPParserBase* parser : m_parsers) {
        std::vector<std::shared_ptr<OptionInfo>> more = parser->takeInfos();
        infos.insert(infos.end(), more.begin(), more.end());
    }
    OptionInfoManager::getInstance().onOptInfoReceived(*this, infos);
}

void OptInfoRequest::onError(uint32_t code, std::wstring_view text) {
    // A closed connection returns before the base class handling is reached.
    if (code == QRE_CLOSED) return;
    QuoteRequestInfo::onError(code, text);
}
