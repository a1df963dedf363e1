// The simulated quote server's answers besides login and snapshots: files,
// markets, name tables, market status and the global parameter.
#include <sys/socket.h>

#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace vxsim {

// Only the three file faults are passed on; another kind, or a null fault, gets the normal reply.
// One request can yield several frames, joined here in order and all carrying its request number,
// while a store that returns nothing becomes a single error frame.
std::string SimQuoteServer::fileReply(uint16_t requestNo, const std::string& payload, const SimFault* f) {
    SimFileStore::Fault fault = SimFileStore::Fault::None;
    if (f && f->kind == SimFault::FileOverrun) fault = SimFileStore::Fault::Overrun;
    if (f && f->kind == SimFault::FileHugeTotal) fault = SimFileStore::Fault::HugeTotal;
    if (f && f->kind == SimFault::WildcardBadNames) fault = SimFileStore::Fault::BadNames;
    const std::optional<std::vector<std::string>> replies = m_files.reply(payload, fault);
    if (!replies) return encodePackage(QFT_Error, requestNo, errorPayload(QFT_File, 404, u"文件不存在"));
    std::string out;
    for (const std::string& r : *replies) out += encodePackage(QFT_File, requestNo, r);
    return out;
}

std::string SimQuoteServer::marketsReply(uint16_t requestNo, const SimFault* f) {
    return encodePackage(QFT_Markets, requestNo, m_catalogue.marketsPayload(f && f->kind == SimFault::MarketsCut));
}

std::string SimQuoteServer::catalogueReply(uint16_t requestNo, int function, const std::string& payload) {
    Bytes data;
    // Content that is absent or that the encoder cannot turn into a block is skipped, so the data
    // can still be empty after the switch.
    const auto add = [&](int package, const std::optional<BlockContent>& content) {
        if (!content) return;
        if (auto block = m_encoder.encodeBlock(package, *content)) BlockEncoder::appendBlock(data, *block);
    };
    std::map<int, std::string> tags;
    // A tag sent twice keeps its last value.
    for (auto& [tag, value] : parseRequestPairs(payload)) tags[tag] = value;
    // A missing or non-numeric tag reads as 0.
    const auto tag = [&](int t) { return tags.count(t) ? std::atoi(tags[t].c_str()) : 0; };
    switch (function) {
    case 15: {
        const auto market = static_cast<uint16_t>(tag(4));
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            ++m_nameTableRequests[market];
        }
        add(15, m_catalogue.nameTable(market, tag(2)));
        break;
    }
    // The request's tags play no part here: each listed market adds its own block to the one
    // reply.
    case 17:
        for (uint16_t id : m_catalogue.marketIds()) add(17, m_catalogue.statusBlock(id));
        break;
    case 999: add(999, m_catalogue.globalParam()); break;
    default: return encodePackage(QFT_Error, requestNo, errorPayload(QFT_TemplateData, 98, u"不支持的功能"));
    }
    if (data.b.empty()) data.u32(2).u16(20);  // an empty answer still carries one block
    return encodePackage(QFT_TemplateData, requestNo, data.b);
}

void SimQuoteServer::pushMarketStatus(uint16_t marketId, uint8_t status) {
    // The status is stored first because the block is then built from the catalogue, so a later
    // function 17 request reports the same value.
    m_catalogue.setStatus(marketId, status);
    const std::optional<BlockContent> content = m_catalogue.statusBlock(marketId);
    const std::optional<Bytes> block = content ? m_encoder.encodeBlock(17, *content) : std::nullopt;
    if (!block) return;
    Bytes data;
    BlockEncoder::appendBlock(data, *block);
    const std::string frames = encodePackage(QFT_TemplateData, 0, data.b);
    std::vector<std::shared_ptr<Client>> clients;
    {
        // Copying the shared pointers lets the sends run without m_mutex, so a slow client does
        // not hold up other users of the lock, and each socket stays open until its send is over.
        std::lock_guard<std::mutex> lk(m_mutex);
        clients = m_clients;
    }
    for (const auto& c : clients) sendAll(*c, frames);
}

size_t SimQuoteServer::nameTableRequests(uint16_t marketId) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    // A lookup with find adds no entry, so a market never asked for gives 0.
    auto it = m_nameTableRequests.find(marketId);
    return it == m_nameTableRequests.end() ? 0 : it->second;
}

}  // namespace vxsim
