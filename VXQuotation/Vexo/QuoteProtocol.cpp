/*
 * Converts the 12-byte frame header between wire bytes and struct, and decides whether a byte run
 * starts with a usable frame. Checking decodes first, validates next, and only then relies on the
 * announced length. Error replies are unpacked here too, and request numbers are drawn from an
 * atomic counter.
 */
#include "VXQuotation/Vexo/QuoteProtocol.h"

#include <cstring>

#include "Include/VXFunctions.h"

namespace {
// Low byte first, whatever the host's byte order: bytes 34 12 read as 0x1234.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

bool isCompressedFrame(uint8_t flags) {
    if (flags & QFF_Zlib) return true;
    // Any value with bit 0x40 passes quietly, such as 0x41; 0x01 is recorded.
    if (flags != QFF_Plain && !(flags & QFF_PlainAlt)) VX_ASSERT_FAIL();
    return false;
}

void QuoteFrameHeader::encode(uint8_t* out) const {
    out[0] = lead;
    out[1] = type;
    put16(out + 2, total);
    put16(out + 4, index);
    put16(out + 6, length);
    put16(out + 8, requestNo);
    out[10] = flags;
    out[11] = reserved;
}

QuoteFrameHeader QuoteFrameHeader::decode(const uint8_t* in) {
    QuoteFrameHeader h;
    h.lead = in[0];
    h.type = in[1];
    h.total = get16(in + 2);
    h.index = get16(in + 4);
    h.length = get16(in + 6);
    h.requestNo = get16(in + 8);
    h.flags = in[10];
    h.reserved = in[11];
    return h;
}

bool QuoteFrameHeader::isValid() const {
    if (lead != QuoteFrame::kLeadByte) {
        VXLOG_ERR("quote frame: lead byte {:#04x}", lead);
        return false;
    }
    if (length > QuoteFrame::kMaxPayload) {
        VXLOG_ERR("quote frame: payload length {} above {}", length, QuoteFrame::kMaxPayload);
        return false;
    }
    // The index counts from zero, so a total of 3 allows 0 to 2.
    if (total == 0 || index >= total) {
        VXLOG_ERR("quote frame: index {} of {} frames", index, total);
        return false;
    }
    return true;
}

FrameCheck checkFrame(const uint8_t* bytes, size_t size, QuoteFrameHeader& header) {
    if (!bytes || size < QuoteFrame::kHeaderSize) return FrameCheck::NeedMore;
    header = QuoteFrameHeader::decode(bytes);
    if (!header.isValid()) return FrameCheck::Invalid;
    // A length of 5 needs 17 bytes; header is already filled when this asks for more.
    if (size < QuoteFrame::kHeaderSize + header.length) return FrameCheck::NeedMore;
    return FrameCheck::Complete;
}

bool QuoteErrorReply::parse(const uint8_t* payload, size_t size, QuoteErrorReply& out) {
    if (!payload || size != kSize) {
        VX_ASSERT_FAIL();
        return false;
    }
    out.requestType = payload[0];
    out.code = get16(payload + 2);
    // (124 - 4) / 2 gives 60 UTF-16 units; a text filling them all needs no NUL.
    constexpr size_t kUnits = (kSize - 4) / 2;
    std::u16string text;
    for (size_t i = 0; i < kUnits; ++i) {
        char16_t u = get16(payload + 4 + 2 * i);
        if (u == 0) break;
        text.push_back(u);
    }
    out.text = from_u16(text);
    return true;
}

uint16_t VexoRequests::newRequestID() {
    uint16_t id = static_cast<uint16_t>(m_requestCounter.fetch_add(1) + 1);
    // After 65535 the 16-bit sum wraps to 0, so a second draw skips it and normally yields 1.
    if (id == 0) {
        VXLOG_CRITICAL("VexoRequests::newRequestID overflow");
        id = static_cast<uint16_t>(m_requestCounter.fetch_add(1) + 1);
    }
    return id;
}
