// The markets reply (type 181): market and session-group records decoded and
// applied to the market list (QuoteServer::onMarketInfo). Input: the payload.

#include <cstdint>

#include "VXQuotation/Vexo/MarketsReply.h"
#include "VXQuotation/Vexo/QuoteServer.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuoteServer server;
    const auto bytes = static_cast<uint32_t>(size);
    const std::optional<MarketsReply> reply = MarketsReply::parse(data, bytes);
    require(reply.has_value() == (size >= MarketsReply::kHeadSize), "only a short payload has no reply");
    if (reply) {
        // Every market read took at least its own record.
        require(reply->markets.size() * MarketsReply::kRecordSize <= size, "no market without its record");
        for (const auto& m : reply->markets) {
            require(isAllowMarket(m.fields.id), "only markets the terminal takes");
            for (const auto& g : m.groups) require(g->getSessions().size() <= MarketsReply::kMaxSessions, "at most four sessions");
        }
    }
    server.onMarketInfo(data, bytes);
    return 0;
}
