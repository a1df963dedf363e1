// The simulated quote server's series answers: an instrument's minute bars as
// a trend (function 11) or as bars (13), and a market's option information (5).
#include <cstdlib>
#include <map>
#include <utility>

#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace vxsim {

std::string SimQuoteServer::seriesReply(uint16_t requestNo, int function, const std::string& payload,
                                        const SimFault* f) {
    std::map<int, std::string> tags;
    for (auto& [tag, value] : parseRequestPairs(payload)) tags[tag] = value;
    const auto number = [&](int t) { return tags.count(t) ? std::atoi(tags[t].c_str()) : 0; };
    Bytes data;
    const auto add = [&](int package, const BlockContent& content) {
        if (auto block = m_encoder.encodeBlock(package, content)) BlockEncoder::appendBlock(data, *block);
    };
    if (function == 5) {
        for (const SimOption& o : m_market.options(number(3))) add(5, BlockEncoder::optionContent(o));
    } else {
        const int32_t market = number(2);
        const std::string code = tags.count(3) ? tags[3] : std::string();
        const std::optional<MarketQuote> quote = m_market.quote(market, code);
        const std::vector<MinuteBar> bars = m_market.minuteBars(market, code);
        if (quote && !bars.empty()) {
            // From a bar time (tag 7 present): from the first bar at or after
            // it, else the last bar; without one the whole day.
            size_t from = 0;
            if (function == 11 && tags.count(7)) {
                const int start = number(6);
                from = bars.size() - 1;
                for (size_t i = 0; i < bars.size(); ++i) {
                    if (bars[i].time >= start) {
                        from = i;
                        break;
                    }
                }
            }
            BlockContent content = BlockEncoder::trendContent(*quote, bars, from, m_config.priceRate);
            if (f && f->kind == SimFault::RowsOutOfOrder && content.rows.size() >= 2)
                std::swap(content.rows[content.rows.size() - 1], content.rows[content.rows.size() - 2]);
            add(function == 11 ? 11 : 13, content);
        }
    }
    if (data.b.empty()) data.u32(2).u16(20);  // an empty answer still carries one block
    return encodePackage(QFT_TemplateData, requestNo, data.b);
}

size_t SimQuoteServer::functionRequests(int function) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_functionRequests.find(function);
    return it == m_functionRequests.end() ? 0 : it->second;
}

}  // namespace vxsim
