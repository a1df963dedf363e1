/*
 * Checks how UpdatePackage builds packages out of received bytes, plain and zlib-compressed. The
 * helpers make a package by hand, and Assembler passes it through one RecvChunks buffer and one
 * UnZip stream into onReceived. The tests then compare the collected types and payloads with what
 * went in, or expect a refusal.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "VXUpdate/UpdatePackage.h"
#include "VXUtility/Zip/UnZip.h"

namespace {

using updwire::Bytes;
using Result = UpdatePackage::Result;

// The header takes 7 bytes: lead, command, type, flags and payload length, with both 16-bit values
// low byte first. A payload of 300 bytes gives the length bytes 0x2C, 0x01. The length field
// limits a payload to 65535 bytes.
Bytes frame(uint8_t type, uint8_t flags, const Bytes& payload, uint8_t lead = 0x40, uint16_t command = 0) {
    Bytes b = {lead, uint8_t(command), uint8_t(command >> 8), type, flags, uint8_t(payload.size()),
               uint8_t(payload.size() >> 8)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes deflated(const Bytes& plain) {
    uLongf size = compressBound(plain.size());
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), plain.size(), 9);
    // compressBound gave the worst case and compress2 put the real length in size. Without the
    // cut, zero bytes would follow the stream, which is a refused case below.
    out.resize(size);
    return out;
}

Bytes pattern(size_t n) {
    Bytes b(n);
    // Gives 1, 8, 15 and so on, repeating only after 256 bytes, so a lost or shifted byte shows in
    // a comparison.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
    return b;
}

// Feeds bytes in pieces and collects the finished packages, as the receive
// thread does: a fresh package and inflation stream after each one.
struct Assembler {
    RecvChunks buf;
    UnZip unzip;
    std::unique_ptr<UpdatePackage> current;
    std::vector<std::pair<uint8_t, Bytes>> done;
    bool refused = false;

    void feed(const Bytes& bytes) {
        auto [room, ptr] = buf.getEmptyPtr();
        // The piece must fit in one go; the largest one here is 7 + 65535 bytes.
        ASSERT_GE(room, bytes.size());
        std::memcpy(ptr, bytes.data(), bytes.size());
        buf.addDataLen(static_cast<uint32_t>(bytes.size()));
        while (buf.getDataSize() > 0 && !refused) {
            if (!current) current = std::make_unique<UpdatePackage>();
            const Result r = current->onReceived(buf, unzip);
            // current and unzip keep their progress, so the next feed goes on inside the same
            // package.
            if (r == Result::NeedMore) return;
            unzip.end();
            if (r == Result::Refused) {
                refused = true;
                return;
            }
            // The payload is copied out because the reset below destroys the package that holds
            // it.
            done.emplace_back(current->type(), Bytes(current->data(), current->data() + current->dataLength()));
            current.reset();
        }
    }
};

TEST(UpdatePackageTest, ReplySplitOverManyReceives) {
    const Bytes payload = pattern(300);
    const Bytes bytes = frame(65, 0, payload);
    Assembler a;
    for (uint8_t byte : bytes) a.feed({byte});
    ASSERT_EQ(a.done.size(), 1u);
    EXPECT_EQ(a.done[0].first, 65);
    EXPECT_EQ(a.done[0].second, payload);
}

// The end of one package and the start of the next in one receive.
TEST(UpdatePackageTest, TwoRepliesAndAHalfInOneReceive) {
    const Bytes first = frame(2, 0, pattern(4));
    const Bytes second = frame(64, 1, deflated(pattern(500)));
    const Bytes third = frame(66, 0, {});
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    // Only lead and command of the third package arrive here; type, flags and length follow in the
    // second feed.
    all.insert(all.end(), third.begin(), third.begin() + 3);
    Assembler a;
    a.feed(all);
    ASSERT_EQ(a.done.size(), 2u);
    EXPECT_EQ(a.done[1].second, pattern(500));
    a.feed(Bytes(third.begin() + 3, third.end()));
    ASSERT_EQ(a.done.size(), 3u);
    EXPECT_EQ(a.done[2].first, 66);
    EXPECT_TRUE(a.done[2].second.empty());
}

// Only flag bit 0 says compressed; lead byte and command are not looked at.
TEST(UpdatePackageTest, CompressionByFlagBitZeroOnly) {
    // 0xFF and 0xFE differ in bit 0 alone, so the last two cases isolate it.
    const Bytes plain = pattern(200);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bit 0 with a strange lead and command", frame(64, 0x01, deflated(plain), 0x00, 0xBEEF)},
        {"bit 0 among other bits", frame(64, 0xFF, deflated(plain))},
        {"other bits only: plain", frame(64, 0xFE, plain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembler a;
        a.feed(c.bytes);
        ASSERT_EQ(a.done.size(), 1u);
        EXPECT_EQ(a.done[0].second, plain);
    }
}

// The data area holds 8192 bytes: 8192 is taken, 8193 refused, plain or inflated.
TEST(UpdatePackageTest, PayloadLimitAtTheDataArea) {
    // The compressed cases have a small length in the header, so the limit has to hold for the
    // inflated size too.
    const struct {
        const char* name;
        Bytes bytes;
        bool refused;
    } cases[] = {
        {"plain 8192", frame(64, 0, pattern(8192)), false},
        {"plain 8193", frame(64, 0, pattern(8193)), true},
        {"plain 65535", frame(64, 0, Bytes(65535, 1)), true},
        {"inflates to 8192", frame(64, 1, deflated(pattern(8192))), false},
        {"inflates to 8193", frame(64, 1, deflated(pattern(8193))), true},
        {"inflates to 60000", frame(64, 1, deflated(Bytes(60000, 0))), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembler a;
        a.feed(c.bytes);
        EXPECT_EQ(a.refused, c.refused);
        EXPECT_EQ(a.done.size(), c.refused ? 0u : 1u);
    }
}

TEST(UpdatePackageTest, CompressedPayloadThatDoesNotInflateIsRefused) {
    Bytes trailing = deflated(pattern(10));
    trailing.push_back(0);
    Bytes cut = deflated(pattern(1000));
    // The frame's length matches the shortened stream, so the package is complete although its
    // stream never ends.
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"not zlib", frame(64, 1, Bytes(40, 0xA5))},
        {"bytes after the stream", frame(64, 1, trailing)},
        {"stream cut short", frame(64, 1, cut)},
        {"empty", frame(64, 1, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembler a;
        a.feed(c.bytes);
        // An empty done list alone would also fit a package still waiting for bytes.
        EXPECT_TRUE(a.refused);
        EXPECT_TRUE(a.done.empty());
    }
}

}  // namespace
