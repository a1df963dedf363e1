/*
 * Pins the byte layout and limits of the Vexo frame protocol: the 12-byte header, the check that
 * decides whether received bytes form a frame, the builder that joins text pieces into one frame
 * in a ring buffer, request numbering and the error reply. The builder tests write into a Buffer,
 * empty it with drain and compare the bytes with a header from hdr plus the expected payload.
 * AssertCounter tells input that is refused with an assert from input that is accepted quietly.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "support/TestSupport.h"

namespace {

// Empties the ring and returns its bytes in order. getSendPtr hands out one contiguous run, so
// data that wraps past the ring's end takes more than one pass. The loop ends because every pass
// consumes what it copied.
template <uint32_t N>
std::string drain(Buffer<N>& ring) {
    std::string out;
    while (!ring.empty()) {
        auto [len, ptr] = ring.getSendPtr();
        out.append(reinterpret_cast<const char*>(ptr), len);
        ring.consume(len);
    }
    return out;
}

// Builds the expected header with encode itself and leaves total, index and flags at their
// defaults. A wrong byte order would therefore not show in the tests that use it;
// EncodesLittleEndianAndDecodesBack checks the order against literal bytes.
std::string hdr(uint8_t type, uint16_t len, uint16_t req) {
    uint8_t raw[12];
    QuoteFrameHeader h;
    h.type = type;
    h.length = len;
    h.requestNo = req;
    h.encode(raw);
    return std::string(reinterpret_cast<const char*>(raw), 12);
}

}  // namespace

TEST(QuoteFrameHeader, EncodesLittleEndianAndDecodesBack) {
    QuoteFrameHeader h;
    h.type = QFT_TemplateData;
    h.total = 0x0302;
    h.index = 0x0201;
    h.length = 0xFFFE;
    h.requestNo = 0xABCD;
    h.flags = QFF_Zlib;
    uint8_t raw[12];
    h.encode(raw);
    // Lead byte, type, then total, index, length and request number with the low byte first
    // (0x0302 becomes 02 03), then the flags and a zero byte. The values have unequal halves, so
    // swapped bytes would show.
    const uint8_t expected[12] = {0x40, 183, 0x02, 0x03, 0x01, 0x02, 0xFE, 0xFF, 0xCD, 0xAB, 0x10, 0x00};
    EXPECT_EQ(memcmp(raw, expected, 12), 0);
    QuoteFrameHeader back = QuoteFrameHeader::decode(raw);
    EXPECT_EQ(back.type, h.type);
    EXPECT_EQ(back.total, h.total);
    EXPECT_EQ(back.index, h.index);
    EXPECT_EQ(back.length, h.length);
    EXPECT_EQ(back.requestNo, h.requestNo);
    EXPECT_EQ(back.flags, h.flags);
    EXPECT_TRUE(back.isValid());
}

TEST(QuoteFrameHeader, BadFramesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        FrameCheck expected;
    };
    // Header with total 1, index 0, length 3 and request 7, followed by the three payload bytes:
    // 15 in all. The cases below change single fields of it.
    const std::vector<uint8_t> good = {0x40, 183, 1, 0, 0, 0, 3, 0, 7, 0, 0, 0, 'a', 'b', 'c'};
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    const Case cases[] = {
        {"whole frame", good, FrameCheck::Complete},
        {"truncated payload", std::vector<uint8_t>(good.begin(), good.end() - 1), FrameCheck::NeedMore},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 11), FrameCheck::NeedMore},
        {"wrong lead byte", with(0, 0x41), FrameCheck::Invalid},
        {"payload over 0xFFFE", [&] { auto b = good; b[6] = 0xFF; b[7] = 0xFF; return b; }(), FrameCheck::Invalid},
        {"zero frames", with(2, 0), FrameCheck::Invalid},
        {"index past total", with(4, 1), FrameCheck::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuoteFrameHeader h;
        EXPECT_EQ(checkFrame(c.bytes.data(), c.bytes.size(), h), c.expected);
        // The receive buffer gives the same verdict, also when split in chunks.
        RecvBuffer<16> buf;
        size_t fed = 0;
        // The longest case has 15 bytes and so fits the 16-byte buffer. A longer case could leave
        // no room and keep this loop from ending.
        while (fed < c.bytes.size()) {
            auto [room, ptr] = buf.getEmptyPtr();
            size_t n = std::min<size_t>(room, c.bytes.size() - fed);
            memcpy(ptr, c.bytes.data() + fed, n);
            buf.addDataLen(static_cast<uint32_t>(n));
            fed += n;
        }
        EXPECT_EQ(checkFrame(buf, h), c.expected);
    }
}

TEST(QuoteFrameFlags, CompressionIsReadFromBit0x10) {
    struct Case {
        uint8_t flags;
        bool compressed;
        uint64_t asserts;
    };
    // 0x50 is 0x40 and 0x10 together and counts as compressed. Bit 0x01 does not mean compressed;
    // on its own it also raises an assert, but not together with 0x40.
    const Case cases[] = {{0x50, true, 0}, {0x10, true, 0}, {0x00, false, 0}, {0x40, false, 0},
                          {0x41, false, 0}, {0x01, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        vxtest::AssertCounter asserts;
        EXPECT_EQ(isCompressedFrame(c.flags), c.compressed);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

TEST(FrameBuffer, RequestPiecesBecomeOneFrame) {
    Buffer<4096> ring;
    const char* user = "trader";
    // Numbers go out as decimal text. 4000000000 is above the int32_t range, so a signed
    // conversion would show, and uint8_t(7) must become the digit 7, not the raw byte.
    ASSERT_TRUE(FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, 9, "1=15|2=", int32_t(-12), "|3=",
                                            uint32_t(4000000000u), "|4=", uint16_t(65535), "|5=", uint8_t(7),
                                            "|6=", user, std::string_view("|9=1")));
    std::string payload = "1=15|2=-12|3=4000000000|4=65535|5=7|6=trader|9=1";
    EXPECT_EQ(drain(ring), hdr(QFT_TemplateData, payload.size(), 9) + payload);
}

// An empty user name must not drop the password and the fields after it.
TEST(FrameBuffer, AnEmptyTextWritesNothingAndTheFrameGoesOn) {
    Buffer<4096> ring;
    ASSERT_TRUE(FrameBuffer::addFrameUnsafe(ring, QFT_Login, 1, "1=0|2=", "", "|3=", "secret"));
    EXPECT_EQ(drain(ring), hdr(QFT_Login, 15, 1) + "1=0|2=|3=secret");
    // An empty std::string and a null const char* both count as empty text. The payload is 6 + 3 +
    // 3 + 1 = 13 bytes.
    ASSERT_TRUE(FrameBuffer::addFrameUnsafe(ring, QFT_Login, 2, "1=0|2=", std::string(), "|3=",
                                            static_cast<const char*>(nullptr), "|9=", uint32_t(0)));
    EXPECT_EQ(drain(ring), hdr(QFT_Login, 13, 2) + "1=0|2=|3=|9=0");
}

TEST(FrameBuffer, HeaderSplitAcrossTheRingEndGoesOutUnchanged) {
    Buffer<64> ring;
    // Write end 5 bytes before the end of the data.
    std::string filler(59, 'x');
    ring.setEmptyData(0, filler.data(), 59);
    ring.addDataLen(59);
    // One byte stays unread, so the ring is not empty when the frame is added. The header then has
    // 5 bytes before the ring's end and 7 after the wrap.
    ring.consume(59 - 1);
    ASSERT_TRUE(FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, 3, "1=17|4=0"));
    EXPECT_EQ(drain(ring), "x" + hdr(QFT_TemplateData, 8, 3) + "1=17|4=0");
}

TEST(FrameBuffer, PayloadLimitsAndFullRings) {
    // 131072 bytes hold even the oversized payload below, so its refusal comes from the payload
    // limit and not from a lack of room.
    Buffer<1 << 17> ring;
    std::string max(QuoteFrame::kMaxPayload, 'a');
    ASSERT_TRUE(FrameBuffer::addFrameUnsafe(ring, QFT_File, 1, std::string_view(max)));
    EXPECT_EQ(ring.getLength(), 12u + 0xFFFE);
    drain(ring);

    vxtest::AssertCounter asserts;
    std::string over(0xFFFF, 'a');
    EXPECT_FALSE(FrameBuffer::addFrameUnsafe(ring, QFT_File, 2, std::string_view(over)));
    // A frame with no payload at all is refused too, with an assert of its own.
    EXPECT_FALSE(FrameBuffer::addFrameUnsafe(ring, QFT_File, 3, ""));
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_TRUE(ring.empty());

    // A ring that cannot hold every piece refuses the whole frame.
    Buffer<32> small;
    // The frame needs 12 + 7 + 9 + 3 + 9 = 40 bytes. The header and the first three pieces take 31
    // and would fit, so the last piece is the one that fails, and nothing of the earlier ones may
    // stay in the ring.
    EXPECT_FALSE(FrameBuffer::addFrameUnsafe(small, QFT_File, 4, "1=11|2=", uint32_t(123456789), "|3=",
                                             uint32_t(123456789)));
    EXPECT_TRUE(small.empty());
    // 12 + 21 = 33 bytes, one more than the ring holds.
    std::string big(21, 'b');
    EXPECT_FALSE(FrameBuffer::addFrameUnsafe(small, QFT_File, 5, std::string_view(big)));
    EXPECT_TRUE(small.empty());
}

TEST(FrameBuffer, KeepAliveIsTwelveFixedBytes) {
    Buffer<64> ring;
    ASSERT_TRUE(FrameBuffer::addKeepAliveUnsafe(ring));
    const char expected[12] = {0x40, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The length is given because the text contains zero bytes.
    EXPECT_EQ(drain(ring), std::string(expected, 12));
}

TEST(VexoRequests, NumbersSkipZeroWhenTheCounterWraps) {
    VexoRequests reqs;
    EXPECT_EQ(reqs.newRequestID(), 1);
    // The loop uses up 2 to 65534. The next number is 65535, and the one after it would wrap to 0
    // in 16 bits, so it has to be 1.
    for (int i = 2; i < 65535; ++i) reqs.newRequestID();
    EXPECT_EQ(reqs.newRequestID(), 65535);
    EXPECT_EQ(reqs.newRequestID(), 1);
    EXPECT_EQ(reqs.newRequestID(), 2);
}

TEST(QuoteErrorReply, ReadsCodeAndUtf16Text) {
    // The request type is at byte 0, the code at bytes 2 and 3 with the low byte first, and the
    // text fills bytes 4 to 123, room for 60 UTF-16 units.
    uint8_t payload[124] = {};
    payload[0] = QFT_TemplateData;
    payload[2] = 0x39;
    payload[3] = 0x30;  // code 0x3039 = 12345
    const char16_t text[] = u"无权限";
    // sizeof includes the terminator, which ends the text before the rest of the field.
    memcpy(payload + 4, text, sizeof(text));
    QuoteErrorReply r;
    ASSERT_TRUE(QuoteErrorReply::parse(payload, sizeof(payload), r));
    EXPECT_EQ(r.requestType, QFT_TemplateData);
    EXPECT_EQ(r.code, 12345);
    EXPECT_EQ(r.text, L"无权限");

    // A text without terminator stops at the end of its field.
    for (size_t i = 4; i < 124; i += 2) payload[i] = 'A', payload[i + 1] = 0;
    ASSERT_TRUE(QuoteErrorReply::parse(payload, sizeof(payload), r));
    EXPECT_EQ(r.text.size(), 60u);

    vxtest::AssertCounter asserts;
    // One byte short of the full 124 is refused, even though the text has no terminator to miss.
    EXPECT_FALSE(QuoteErrorReply::parse(payload, 123, r));
    EXPECT_EQ(asserts.delta(), 1u);
}
