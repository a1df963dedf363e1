#pragma once
// Frames of the quote protocol: a 12-byte little-endian header and at most
// 0xFFFE payload bytes. Requests are one frame of "tag=value|..." text; replies
// may span frames and compress each frame's payload with zlib.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Include/VXLog.h"
#include "VXQuotation/Vexo/Buffer.h"

namespace QuoteFrame {
constexpr uint8_t kLeadByte = 0x40;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kMaxPayload = 0xFFFE;
}  // namespace QuoteFrame

enum QuoteFrameType : uint8_t {
    QFT_KeepAlive = 1,
    QFT_Login = 180,
    QFT_Markets = 181,
    QFT_File = 182,
    QFT_TemplateData = 183,
    QFT_Push = 184,
    QFT_Notice = 190,
    QFT_Error = 203,
};

// Frame flags: 0x10 marks a payload that is a zlib stream of its own (other
// bits are then not looked at); 0 and 0x40 mark a plain payload.
enum QuoteFrameFlags : uint8_t {
    QFF_Plain = 0,
    QFF_Zlib = 0x10,
    QFF_PlainAlt = 0x40,
};

// True for a compressed payload. A value that is none of the known ones is
// taken as plain after an assertion record.
bool isCompressedFrame(uint8_t flags);

struct QuoteFrameHeader {
    uint8_t lead = QuoteFrame::kLeadByte;
    uint8_t type = 0;
    uint16_t total = 1;  // frames of the package
    uint16_t index = 0;  // 0 for the first frame
    uint16_t length = 0;  // payload bytes of this frame
    uint16_t requestNo = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;

    void encode(uint8_t* out) const;
    static QuoteFrameHeader decode(const uint8_t* in);

    // Lead byte, payload length, frame count and index; a header that fails
    // writes an error record naming the field.
    bool isValid() const;
};

enum class FrameCheck { Complete, NeedMore, Invalid };

// Whether bytes start with a whole valid frame (header and payload).
FrameCheck checkFrame(const uint8_t* bytes, size_t size, QuoteFrameHeader& header);

// The same over the unread bytes of a receive buffer, without consuming.
template <uint32_t N>
FrameCheck checkFrame(const RecvBuffer<N>& buf, QuoteFrameHeader& header) {
    uint8_t raw[QuoteFrame::kHeaderSize];
    if (!buf.getData(raw, sizeof(raw))) return FrameCheck::NeedMore;
    header = QuoteFrameHeader::decode(raw);
    if (!header.isValid()) return FrameCheck::Invalid;
    if (buf.getDataSize() < QuoteFrame::kHeaderSize + header.length) return FrameCheck::NeedMore;
    return FrameCheck::Complete;
}

// The error reply (type 203): exactly 124 payload bytes.
struct QuoteErrorReply {
    static constexpr size_t kSize = 124;
    uint8_t requestType = 0;
    uint16_t code = 0;
    std::wstring text;

    // False (with an assertion record) for another payload length.
    static bool parse(const uint8_t* payload, size_t size, QuoteErrorReply& out);
};

// Request numbers of one connection: 1 to 65535, never 0 (the keep-alive's).
class VexoRequests {
public:
    uint16_t newRequestID();

private:
    std::atomic<uint16_t> m_requestCounter{0};
};

// Order of pending requests by request number; an empty pointer is an assertion.
struct LessRequestByNo {
    template <typename Ptr>
    bool operator()(const Ptr& a, const Ptr& b) const {
        if (!a || !b) {
            VX_ASSERT_FAIL();
            return !a && b;
        }
        return a->getRequestNo() < b->getRequestNo();
    }
};
