/*
 * Turns market data into the bytes a quote client reads. Callers fill a BlockContent with values
 * by item id; encodeBlock then walks the package's template and writes the values in template
 * order, so the template alone decides layout and width. encodeQuote does both steps at once,
 * while trendContent and optionContent return only the content. Finished blocks are joined by
 * appendBlock into a payload, which encodePackage splits into framed, optionally compressed
 * pieces. parseRequestPairs works the other way and takes a request's text apart. The template
 * table is shared by the encoding methods, and none of them changes it.
 */
#include "tools/sim/quote/SimEncoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <zlib.h>

#include "VXQuotation/Vexo/QuoteProtocol.h"

namespace vxsim {

// The order of the items is the byte order of a block, and each type sets the width written.
// encodeBlock looks values up from the template's side, so a value filled in by encodeQuote,
// trendContent or optionContent whose id is not listed here is dropped without an error.
const char* const kQuoteTemplates = R"(<?xml version="1.0" encoding="utf-8"?>
<vxpackets>
  <vxpacket id="10">
    <string id="10"/><int16 id="11"/><int32 id="20"/><int32 id="21"/><int32 id="22"/>
    <int32 id="23"/><int32 id="24"/><double id="25"/><int32 id="26"/><int32 id="27"/><int32 id="28"/>
    <int32 id="29"/><int32 id="30"/><int32 id="31"/><int32 id="32"/><int32 id="33"/><int32 id="34"/>
    <double id="35"/><double id="36"/><double id="37"/><double id="39"/><int32 id="44"/><int8 id="45"/>
    <int32 id="47"/><float id="48"/>
    <array id="49" mask="0"><int32 id="40"/><int32 id="41"/><int32 id="42"/><int32 id="43"/></array>
  </vxpacket>
  <vxpacket id="15">
    <int16 id="11"/><int32 id="21"/><int32 id="22"/><int16 id="100"/><int8 id="101"/>
    <bigarray id="50" mask="0">
      <string id="2"/><string id="3" charset="unicode"/><string id="10"/><float id="13"/><int8 id="14"/>
      <int16 id="15"/><int32 id="16"/><int8 id="17"/><int8 id="18"/><int32 id="19"/><int8 id="102"/>
    </bigarray>
  </vxpacket>
  <vxpacket id="17"><int16 id="11"/><int8 id="80"/><int32 id="82"/><int32 id="83"/><int32 id="20"/></vxpacket>
  <vxpacket id="25"><int16 id="11"/><int8 id="80"/><int32 id="82"/><int32 id="83"/><int32 id="20"/></vxpacket>
  <vxpacket id="23">
    <int16 id="11"/><int8 id="80"/><int32 id="82"/><int32 id="83"/><int32 id="20"/><int32 id="21"/><int32 id="22"/>
    <int16 id="100"/>
  </vxpacket>
  <vxpacket id="999"><float id="1"/></vxpacket>
  <vxpacket id="11">
    <string id="10"/><int16 id="11"/><int32 id="20"/><int32 id="23"/><int32 id="24"/><double id="25"/>
    <int32 id="26"/><int8 id="55"/><int16 id="60"/>
    <array id="50">
      <int32 id="21"/><int32 id="22"/><int32 id="26"/><int32 id="27"/><int32 id="28"/><int32 id="29"/>
      <int32 id="32"/><double id="35"/><double id="36"/><double id="37"/><double id="39"/><float id="6005"/>
      <float id="6011"/><float id="6012"/>
    </array>
  </vxpacket>
  <vxpacket id="13">
    <string id="10"/><int16 id="11"/><int8 id="46"/><int32 id="54"/><int8 id="1018"/><double id="1019"/>
    <double id="1020"/>
    <array id="50">
      <int32 id="21"/><int32 id="22"/><int32 id="26"/><int32 id="27"/><int32 id="28"/><int32 id="33"/>
      <int32 id="34"/><double id="35"/><double id="36"/><double id="37"/><double id="39"/><int16 id="6001"/>
      <int16 id="6002"/>
    </array>
  </vxpacket>
  <vxpacket id="5">
    <float id="6"/><string id="10"/><int16 id="11"/><string id="3001"/><int8 id="3002"/><int8 id="3003"/>
    <float id="3004"/><int32 id="3005"/><int32 id="3006"/><int8 id="3007"/><float id="3008"/><int8 id="3014"/>
    <int32 id="3018"/><string id="3027"/>
  </vxpacket>
  <vxpacket id="205">
    <float id="6"/><string id="10"/><int16 id="11"/><string id="3001"/><int8 id="3002"/><int8 id="3003"/>
    <float id="3004"/><int32 id="3005"/><int32 id="3006"/><int8 id="3007"/><float id="3008"/><int8 id="3014"/>
    <int32 id="3018"/><string id="3027"/>
  </vxpacket>
  <vxpacket id="16">
    <string id="10"/><int16 id="11"/><int32 id="20"/><int32 id="21"/><int32 id="22"/>
    <int32 id="23"/><int32 id="24"/><int32 id="26"/><int32 id="27"/><int32 id="28"/><int32 id="29"/>
    <int32 id="32"/><double id="35"/><double id="36"/><int32 id="6001"/><int32 id="6002"/>
  </vxpacket>
</vxpackets>
)";

namespace {

using Item = DynPackageParser::Item;
using Items = DynPackageParser::Items;

// Reads whichever number the value holds: a double loses its fraction (2.9 gives 2, -2.9 gives
// -2), while null and text give 0. A value of the wrong kind therefore still fills its field, and
// the fields after it keep their offsets.
int64_t asInt(const ItemValue* v) {
    if (!v) return 0;
    if (auto i = std::get_if<int64_t>(v)) return *i;
    if (auto d = std::get_if<double>(v)) return static_cast<int64_t>(*d);
    return 0;
}
// The counterpart of asInt for floating items; an integer is converted, so a caller may fill a
// double item with either kind of number.
double asDouble(const ItemValue* v) {
    if (!v) return 0;
    if (auto d = std::get_if<double>(v)) return *d;
    if (auto i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
    return 0;
}

// Writes one field of the template's type; a null or mismatched value becomes zero or an empty,
// terminated string. Integers are narrowed by a cast, so callers must keep them within the item's
// width: 300 in an int8 item goes out as 44.
void putValue(Bytes& out, uint8_t type, const ItemValue* v) {
    switch (type) {
    case DynPackageParser::IT_String: {
        const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
        out.str(s ? *s : std::string());
        break;
    }
    case DynPackageParser::IT_UString: {
        const std::u16string* s = v ? std::get_if<std::u16string>(v) : nullptr;
        out.ustr(s ? *s : std::u16string());
        break;
    }
    case DynPackageParser::IT_Int8: out.u8(static_cast<uint8_t>(asInt(v))); break;
    case DynPackageParser::IT_Int16: out.i16(static_cast<int16_t>(asInt(v))); break;
    case DynPackageParser::IT_Int32: out.i32(static_cast<int32_t>(asInt(v))); break;
    case DynPackageParser::IT_Int64: out.i64(asInt(v)); break;
    case DynPackageParser::IT_Float: out.f32(static_cast<float>(asDouble(v))); break;
    case DynPackageParser::IT_Double: out.f64(asDouble(v)); break;
    // Arrays and the end marker have no scalar form; encodeBlock and putArray filter them out
    // before they call this.
    default: break;
    }
}

const ItemValue* find(const ItemValues& values, int32_t id) {
    auto it = values.find(id);
    return it == values.end() ? nullptr : &it->second;
}

bool isArray(uint8_t type) { return type == DynPackageParser::IT_Array || type == DynPackageParser::IT_BigArray; }

// The row count is 32 bits wide for a big array and 16 for a plain one, and each row follows
// behind its own 16-bit length. A book of five levels with four int32 items a row takes 5 × (2 +
// 16) = 90 bytes after the count and any mask byte.
void putArray(Bytes& out, const Item& item, const std::vector<ItemValues>& rows) {
    if (item.type == DynPackageParser::IT_BigArray) out.u32(static_cast<uint32_t>(rows.size()));
    else out.u16(static_cast<uint16_t>(rows.size()));
    // An empty array is its count alone: the row mask byte is left out as well.
    if (rows.empty() || !item.row) return;
    if (item.row->mask) out.u8(0);  // no mask: every row item present
    for (const ItemValues& row : rows) {
        // The row is built apart because its length goes out first and strings make that length
        // vary.
        Bytes r;
        for (const Item& ri : item.row->items) {
            if (ri.type == DynPackageParser::IT_End) break;
            if (!isArray(ri.type)) putValue(r, ri.type, find(row, ri.id));
        }
        out.u16(static_cast<uint16_t>(r.size()));
        out.raw(r.b);
    }
}

// Rounds instead of truncating, since few decimal prices are exact in binary: 0.29 × 100 is
// 28.999999999999996 and must become 29. Price times rate has to fit in 32 bits.
int32_t rawPrice(double price, uint32_t rate) { return static_cast<int32_t>(std::llround(price * rate)); }

}  // namespace

BlockEncoder BlockEncoder::fromText(const std::string& xml) {
    return BlockEncoder(VexoProtocolParsers::readTemplateText(xml, "vxtransclnt.xml"));
}

// A null table counts as having no templates; encodeBlock relies on this check before it
// dereferences the table.
bool BlockEncoder::hasTemplate(int package) const { return m_templates && m_templates->count(package); }

std::optional<Bytes> BlockEncoder::encodeBlock(int package, const BlockContent& content) const {
    if (!hasTemplate(package)) return std::nullopt;
    const Items& tpl = *m_templates->at(package);
    Bytes out;
    out.u16(static_cast<uint16_t>(package));
    // The mask has one bit per scalar item in template order, highest bit first; arrays take no
    // bit. Item 0 is 0x80 of byte 0, item 9 is 0x40 of byte 1. Under a mask, the 25 scalars of a
    // package-10 quote need four bytes, FF FE 69 00, where the zero bit of the second byte is item
    // 33, which encodeQuote leaves unset.
    if (tpl.mask) {
        std::vector<uint8_t> mask;
        size_t k = 0;
        for (const Item& item : tpl.items) {
            if (item.type == DynPackageParser::IT_End) break;
            if (isArray(item.type)) continue;
            if (k / 8 >= mask.size()) mask.push_back(0);
            if (content.items.count(item.id)) mask[k / 8] |= static_cast<uint8_t>(0x80 >> (k % 8));
            ++k;
        }
        out.u8(static_cast<uint8_t>(mask.size()));
        for (uint8_t m : mask) out.u8(m);
    }
    for (const Item& item : tpl.items) {
        if (item.type == DynPackageParser::IT_End) break;
        // An array is written even without rows, because it has no mask bit that could mark it
        // absent.
        if (isArray(item.type)) {
            putArray(out, item, content.rows);
            continue;
        }
        const ItemValue* v = find(content.items, item.id);
        // Without a mask nothing would show that a field is missing, so in that case putValue
        // writes a zero or an empty string to hold its place.
        if (tpl.mask && !v) continue;
        putValue(out, item.type, v);
    }
    return out;
}

std::optional<Bytes> BlockEncoder::encodeQuote(const MarketQuote& q, uint32_t rate, bool index) const {
    BlockContent c;
    auto price = [&](int32_t id, double p) { c.items[id] = int64_t(rawPrice(p, rate)); };
    c.items[10] = q.code;
    c.items[11] = int64_t(q.marketId);
    c.items[20] = int64_t(q.tradingDay);
    c.items[21] = int64_t(q.tradingDay);
    c.items[22] = int64_t(q.updateTime);
    price(23, q.preClose);
    price(24, q.preSettlement);
    price(26, q.open);
    price(27, q.high);
    price(28, q.low);
    price(29, q.last);
    // The average price so far: a turnover of 5050 over a volume of 50 gives 101. While the volume
    // is 0 the last price stands in, which avoids a division by zero.
    price(32, q.volume > 0 ? q.turnover / q.volume : q.last);
    c.items[35] = q.volume;
    c.items[36] = q.turnover;
    // Template 16 has no items for the limits, open interest or book, so an index quote is
    // complete here.
    if (index) return encodeBlock(16, c);
    c.items[25] = q.openInterest;
    price(30, q.upperLimit);
    price(31, q.lowerLimit);
    c.items[39] = q.openInterest;
    c.items[47] = int64_t(q.curVolume);
    for (const BookLevel& l : q.book) {
        ItemValues row;
        row[40] = int64_t(rawPrice(l.bidPrice, rate));
        row[41] = int64_t(l.bidVolume);
        row[42] = int64_t(rawPrice(l.askPrice, rate));
        row[43] = int64_t(l.askVolume);
        c.rows.push_back(std::move(row));
    }
    return encodeBlock(10, c);
}

// Item 60 repeats `from`, the index of the first bar sent. With 10 bars and `from` 8 the rows are
// bars 8 and 9; a `from` at or past the end gives the heading items and no rows.
BlockContent BlockEncoder::trendContent(const MarketQuote& q, const std::vector<MinuteBar>& bars, size_t from,
                                        uint32_t rate) {
    BlockContent c;
    c.items[10] = q.code;
    c.items[11] = int64_t(q.marketId);
    c.items[20] = int64_t(q.tradingDay);
    c.items[23] = int64_t(rawPrice(q.preClose, rate));
    c.items[24] = int64_t(rawPrice(q.preSettlement, rate));
    c.items[60] = int64_t(from);
    for (size_t i = from; i < bars.size(); ++i) {
        const MinuteBar& b = bars[i];
        ItemValues row;
        row[21] = int64_t(b.date);
        row[22] = int64_t(b.time);
        row[26] = int64_t(rawPrice(b.open, rate));
        row[27] = int64_t(rawPrice(b.high, rate));
        row[28] = int64_t(rawPrice(b.low, rate));
        row[29] = int64_t(rawPrice(b.close, rate));
        // The average of this one minute, not of the day; a bar without volume uses its close.
        row[32] = int64_t(rawPrice(b.volume > 0 ? b.turnover / b.volume : b.close, rate));
        row[35] = b.volume;
        row[36] = b.turnover;
        row[39] = b.openInterest;
        c.rows.push_back(std::move(row));
    }
    return c;
}

// Templates 5 and 205 list the same items, so one content serves both packages. Ids not set here,
// such as 3002 or 3027, are left to encodeBlock's handling of missing values.
BlockContent BlockEncoder::optionContent(const SimOption& o) {
    BlockContent c;
    c.items[6] = o.volatility;
    c.items[10] = o.code;
    c.items[11] = int64_t(o.marketId);
    c.items[3001] = o.underlying;
    c.items[3003] = int64_t(o.style);
    c.items[3005] = int64_t(o.expireDate);
    c.items[3006] = int64_t(o.unit);
    return c;
}

// The length counts the block alone, without its own four bytes.
void BlockEncoder::appendBlock(Bytes& payload, const Bytes& block) {
    payload.u32(block.size());
    payload.raw(block.b);
}

// Frames are joined without separators, so the length in each header is what leads to the next
// one. They share the type, request number and total, and differ by an index that starts at 0.
std::string encodePackage(uint8_t type, uint16_t requestNo, const std::string& payload, const FrameOptions& o) {
    // Plain pieces small enough that a compressed one still fits a frame.
    const size_t maxPiece = std::clamp<size_t>(o.maxPiece, 1, 0x8000);
    // At least one frame goes out, so an empty payload still gives a reply. The wanted count is
    // raised when pieces would pass maxPiece: 20000 bytes at 8192 need 3 frames, of 6667, 6667 and
    // 6666 bytes.
    size_t frames = static_cast<size_t>(std::max(1, o.frames));
    frames = std::max(frames, (payload.size() + maxPiece - 1) / maxPiece);
    const size_t piece = frames ? (payload.size() + frames - 1) / frames : 0;
    std::string out;
    for (size_t i = 0; i < frames; ++i) {
        // Rounding the piece size up can use up the payload early: 5 bytes in 4 frames give pieces
        // of 2, 2, 1 and 0. The clamp keeps the start within the payload, as substr throws when it
        // lies past the end.
        const size_t from = std::min(payload.size(), i * piece);
        std::string body = payload.substr(from, std::min(piece, payload.size() - from));
        if (o.compress) {
            // compress2 takes the buffer's capacity in len and returns the bytes used there; the
            // resize below drops the unused tail, which would otherwise travel in the frame.
            uLongf len = compressBound(body.size());
            std::string z(len, '\0');
            compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(body.data()),
                      body.size(), Z_DEFAULT_COMPRESSION);
            z.resize(len);
            body = std::move(z);
        }
        QuoteFrameHeader h;
        h.lead = o.lead;
        h.type = type;
        h.total = static_cast<uint16_t>(frames);
        h.index = static_cast<uint16_t>(i);
        h.length = static_cast<uint16_t>(body.size());
        h.requestNo = requestNo;
        h.flags = o.compress ? QFF_Zlib : QFF_Plain;
        uint8_t raw[QuoteFrame::kHeaderSize];
        h.encode(raw);
        out.append(reinterpret_cast<const char*>(raw), sizeof raw);
        out += body;
    }
    return out;
}

// Splits at each bar and then at the first equals sign, so "1=a=b|x|5=0" gives (1, "a=b") and (5,
// "0"). A piece without an equals sign is skipped, and repeated tags are all kept.
std::vector<std::pair<int, std::string>> parseRequestPairs(const std::string& payload) {
    std::vector<std::pair<int, std::string>> out;
    size_t pos = 0;
    while (pos <= payload.size()) {
        size_t bar = payload.find('|', pos);
        if (bar == std::string::npos) bar = payload.size();
        const std::string pair = payload.substr(pos, bar - pos);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            int tag = -1;
            // from_chars leaves tag untouched when it finds no number, so "x=v" is reported under
            // -1 and not dropped.
            std::from_chars(pair.data(), pair.data() + eq, tag);
            out.emplace_back(tag, pair.substr(eq + 1));
        }
        pos = bar + 1;
    }
    return out;
}

// The size is fixed at 124 bytes: four of head and 60 UTF-16 units. Text is cut after 59 units so
// that the last one stays a terminator.
std::string errorPayload(uint8_t requestType, uint16_t code, const std::u16string& text) {
    Bytes b;
    b.u8(requestType).u8(0).u16(code);
    for (size_t i = 0; i < 59; ++i) b.u16(i < text.size() ? text[i] : 0);
    b.u16(0);
    return b.b;
}

}  // namespace vxsim
