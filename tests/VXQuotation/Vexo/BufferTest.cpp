#include <string>

#include <gtest/gtest.h>

#include "VXQuotation/Vexo/Buffer.h"
#include "support/TestSupport.h"

namespace {

// Drains the ring the way the send thread does and returns the bytes in order.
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

// Moves the ring's positions so that the write end sits `beforeEnd` bytes
// before the end of the data, with one byte 'x' still pending before it.
template <uint32_t N>
void placeWriteEnd(Buffer<N>& ring, uint32_t beforeEnd) {
    std::string filler(N - beforeEnd, 'x');
    ring.setEmptyData(0, filler.data(), static_cast<uint32_t>(filler.size()));
    ring.addDataLen(static_cast<uint32_t>(filler.size()));
    ring.consume(static_cast<uint32_t>(filler.size()) - 1);
}

}  // namespace

TEST(SendRing, NumbersAndTextsWrapAroundTheEnd) {
    struct Case {
        const char* name;
        uint32_t beforeEnd;
        int kind;  // 0 signed, 1 unsigned, 2 text
        int32_t i;
        uint32_t u;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"negative split after sign", 1, 0, -1234567, 0, nullptr, "-1234567"},
        {"unsigned split in digits", 3, 1, 0, 4294967295u, nullptr, "4294967295"},
        {"zero", 2, 0, 0, 0, nullptr, "0"},
        {"minus seven", 1, 0, -7, 0, nullptr, "-7"},
        {"text split", 4, 2, 0, 0, "1=15|2=abc", "1=15|2=abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer<64> ring;
        placeWriteEnd(ring, c.beforeEnd);
        uint32_t n = c.kind == 0 ? ring.setEmptyData(0, c.i)
                   : c.kind == 1 ? ring.setEmptyData(0, c.u)
                                 : ring.setEmptyData(0, c.text);
        EXPECT_EQ(n, std::string(c.expected).size());
        ring.addDataLen(n);
        EXPECT_EQ(drain(ring), std::string("x") + c.expected);
    }
}

TEST(SendRing, RefusedWritesCommitNothing) {
    Buffer<64> ring;
    std::string filler(59, 'x');
    ring.setEmptyData(0, filler.data(), 59);
    ring.addDataLen(59);  // 5 bytes free
    EXPECT_EQ(ring.setEmptyData(0, uint32_t(123456)), 0u);
    EXPECT_EQ(ring.setEmptyData(5, uint8_t(1)), 0u);   // skip at the free size
    EXPECT_EQ(ring.setEmptyData(0, uint16_t(12345)), 5u);
    EXPECT_EQ(ring.getLength(), 59u);  // nothing committed by the writes themselves

    vxtest::AssertCounter asserts;
    const char six[] = "abcdef";
    EXPECT_EQ(ring.setEmptyData(0, six, 6), 0u);  // bytes that do not fit: an assert record
    EXPECT_EQ(asserts.delta(), 1u);
    // A text keeps what fits and says so.
    EXPECT_EQ(ring.setEmptyData(2, "abcdef"), 3u);
    EXPECT_EQ(ring.setEmptyData(0, ""), 0u);
    EXPECT_EQ(ring.setEmptyData(0, static_cast<const char*>(nullptr)), 0u);

    ring.addDataLen(6);  // past the capacity: refused
    EXPECT_EQ(ring.getLength(), 59u);
}

TEST(SendRing, SendRunStopsAtTheEndAndResumesAtZero) {
    Buffer<32> ring;
    placeWriteEnd(ring, 4);
    EXPECT_EQ(ring.setEmptyData(0, "0123456789"), 10u);
    ring.addDataLen(10);
    auto [first, p1] = ring.getSendPtr();
    EXPECT_EQ(first, 5u);  // the pending 'x' and "0123"
    ring.consume(first);
    auto [second, p2] = ring.getSendPtr();
    EXPECT_EQ(second, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p2), second), "456789");
    ring.consume(second);
    EXPECT_EQ(ring.getLength(), 0u);
}

TEST(RecvChunks, HeaderFieldsReadTheSameAcrossAChunkBorder) {
    // A 12-byte frame header 40 B7 03 00 01 00 34 12 07 00 10 00 laid at every
    // position around the border of two 16-byte chunks.
    const uint8_t header[12] = {0x40, 0xB7, 0x03, 0x00, 0x01, 0x00, 0x34, 0x12, 0x07, 0x00, 0x10, 0x00};
    for (uint32_t lead = 4; lead <= 16; ++lead) {
        SCOPED_TRACE(lead);
        RecvBuffer<16> buf;
        std::string bytes(lead, 'z');
        bytes.append(reinterpret_cast<const char*>(header), 12);
        size_t fed = 0;
        while (fed < bytes.size()) {
            auto [room, ptr] = buf.getEmptyPtr();
            size_t n = std::min<size_t>(room, bytes.size() - fed);
            memcpy(ptr, bytes.data() + fed, n);
            buf.addDataLen(static_cast<uint32_t>(n));
            fed += n;
        }
        buf.erase(lead);
        EXPECT_EQ(buf.getData16(2), 3);
        EXPECT_EQ(buf.getData16(4), 1);
        EXPECT_EQ(buf.getData16(6), 0x1234);
        EXPECT_EQ(buf.getData8(10), 0x10);
        uint8_t copy[12];
        ASSERT_TRUE(buf.getData(copy, 12));
        EXPECT_EQ(memcmp(copy, header, 12), 0);
        EXPECT_FALSE(buf.getData(copy, 13));
    }
}

TEST(RecvChunks, ChunksAreReusedAndReleased) {
    constexpr uint32_t N = kQuoteBufferSize;
    RecvChunks buf;
    // Exactly one chunk received and consumed: positions back to 0, chunk kept.
    auto [room, ptr] = buf.getEmptyPtr();
    ASSERT_EQ(room, N);
    buf.addDataLen(N);
    buf.erase(N);
    EXPECT_EQ(buf.getReadPos(), 0u);
    EXPECT_EQ(buf.getWritePos(), 0u);
    EXPECT_EQ(buf.getChunkCount(), 1u);
    EXPECT_EQ(buf.getEmptyPtr().second, ptr);

    // N + 100 bytes take two chunks; consuming N + 12 releases the first.
    buf.addDataLen(N);
    auto [room2, ptr2] = buf.getEmptyPtr();
    EXPECT_EQ(room2, N);
    EXPECT_EQ(buf.getChunkCount(), 2u);
    ptr2[0] = 0x5A;
    buf.addDataLen(100);
    EXPECT_EQ(buf.data().first, N);  // the head chunk's unread bytes only
    buf.erase(N);
    buf.erase(12);
    EXPECT_EQ(buf.getChunkCount(), 1u);
    EXPECT_EQ(buf.getReadPos(), 12u);
    EXPECT_EQ(buf.getWritePos(), 100u);
    buf.erase(88);
    EXPECT_EQ(buf.getReadPos(), 0u);
}

TEST(RecvChunks, ReadsPastTheBufferedBytesAreReported) {
    RecvBuffer<16> buf;
    auto [room, ptr] = buf.getEmptyPtr();
    ptr[0] = 7;
    buf.addDataLen(1);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(buf.getData16(0), 0);
    EXPECT_EQ(buf.getData8(1), 0);
    buf.addDataLen(room);  // more than the chunk holds
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(buf.getDataSize(), 1u);
}

TEST(RecvChunks, GrowthStopsAtTheChunkLimit) {
    RecvBuffer<16> buf;
    vxtest::AssertCounter asserts;
    uint32_t chunks = 0;
    for (;;) {
        auto [room, ptr] = buf.getEmptyPtr();
        if (!ptr) break;
        buf.addDataLen(room);
        ++chunks;
        ASSERT_LE(chunks, RecvBuffer<16>::kMaxChunks);
    }
    EXPECT_EQ(chunks, RecvBuffer<16>::kMaxChunks);
    EXPECT_EQ(asserts.delta(), 1u);
}
