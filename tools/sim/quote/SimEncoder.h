#pragma once
// The simulated quote server's side of the wire: template-data blocks encoded
// along the same "vxtransclnt.xml" it serves (so a template change reaches
// both ends), reply packages cut into frames and compressed per frame, and the
// templates themselves.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "tools/sim/market/SimMarket.h"
#include "tools/sim/quote/SimBytes.h"

namespace vxsim {

// The server's "vxtransclnt.xml": the real templates of the packages served.
extern const char* const kQuoteTemplates;

using ItemValue = std::variant<int64_t, double, std::string, std::u16string>;
using ItemValues = std::map<int32_t, ItemValue>;

// What one block says: scalar items by id (a missing one is absent under a
// mask, else zero) and the rows of its array.
struct BlockContent {
    ItemValues items;
    std::vector<ItemValues> rows;
};

class BlockEncoder {
public:
    explicit BlockEncoder(VexoProtocolParsers::TablePtr templates) : m_templates(std::move(templates)) {}
    // From the text of a template file; empty templates when it does not parse.
    static BlockEncoder fromText(const std::string& xml);

    bool hasTemplate(int package) const;
    // One block: package number, mask, values. None without a template.
    std::optional<Bytes> encodeBlock(int package, const BlockContent& content) const;

    // A quote of the market as a package-10 block (instrument with its book)
    // or, with index set, a package-16 block; prices as raw values × rate.
    std::optional<Bytes> encodeQuote(const MarketQuote& quote, uint32_t priceRate, bool index) const;

    // A trend block (package 11) of the bars from index `from` on.
    static BlockContent trendContent(const MarketQuote& quote, const std::vector<MinuteBar>& bars, size_t from,
                                     uint32_t priceRate);
    // An option-information block (packages 5 and 205).
    static BlockContent optionContent(const SimOption& option);

    // Appends a block with its 32-bit length to a template-data payload.
    static void appendBlock(Bytes& payload, const Bytes& block);

private:
    VexoProtocolParsers::TablePtr m_templates;
};

struct FrameOptions {
    int frames = 1;         // the payload is cut into this many frames (more when a frame would overflow)
    bool compress = false;  // each frame's payload is a zlib stream of its own
    uint8_t lead = 0x40;
    // Plain bytes a frame carries at most: the real server's 8 KiB, which the
    // client reserves a frame; larger pieces exercise its growing past that.
    size_t maxPiece = 8192;
};

// The frames of one reply package.
std::string encodePackage(uint8_t type, uint16_t requestNo, const std::string& payload,
                          const FrameOptions& options = {});

// The error reply (type 203) to a request of a type.
std::string errorPayload(uint8_t requestType, uint16_t code, const std::u16string& text);

// Pairs "tag=value|..." of a request payload, in order.
std::vector<std::pair<int, std::string>> parseRequestPairs(const std::string& payload);

}  // namespace vxsim
