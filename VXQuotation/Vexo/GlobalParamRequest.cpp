/*
 * Queues the package 999 request in the send ring, arms a timeout and reports either outcome to
 * the server object, keeping the parser that serves the reply.
 */
#include "VXQuotation/Vexo/GlobalParamRequest.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"
#include "VXQuotation/Vexo/Parser/GlobalParamDPParser.h"
#include "VXQuotation/Vexo/QuoteServer.h"

DynPackageParser* GlobalParamRequest::getParser(DynParserCache& cache, int package) {
    if (package != 999) VX_ASSERT_FAIL();
    DynPackageParser* parser = cache.get(package);
    if (package == 999) m_parser = dynamic_cast<const GlobalParamDPParser*>(parser);
    return parser;
}

bool GlobalParamRequest::start(SendRing& ring) {
    // Comes before the timer, so a frame the ring refuses leaves no timeout pending.
    if (!FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=999")) return false;
    std::weak_ptr<GlobalParamRequest> weak = weak_from_this();
    // A configured timeout of zero or less becomes 1.
    const auto due = std::max<int64_t>(1, TimingProfile::getInstance().quoteGlobalParamTimeout.count());
    m_timer.start(static_cast<uint32_t>(due), 0, [weak] {
        if (std::shared_ptr<GlobalParamRequest> self = weak.lock()) self->m_server.onGlobalParamTimeout(self.get());
    });
    return true;
}

void GlobalParamRequest::onFinished() { m_server.onGlobalParamReceived(this); }
