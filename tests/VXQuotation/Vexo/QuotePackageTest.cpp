// Reassembly of reply packages from the received byte stream: frames in
// order, per-frame compression, streams cut anywhere, and input whose header
// fields would make the client allocate without bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "VXQuotation/Vexo/QuotePackage.h"
#include "support/TestSupport.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

struct Received {
    std::vector<std::string> packages;  // payloads in arrival order
    std::vector<uint16_t> requestNos;
    std::vector<uint16_t> dropped;
};

// Feeds a stream to a reader in pieces of `step` bytes, as recv would.
bool feed(QuotePackageReader& reader, const std::string& stream, size_t step, Received& r) {
    std::string pending;
    for (size_t at = 0; at < stream.size(); at += step) {
        pending += stream.substr(at, step);
        size_t used = 0;
        const bool ok = reader.read(
            reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), used,
            [&](QuotePackage& p) {
                r.packages.emplace_back(reinterpret_cast<const char*>(p.data()), p.size());
                r.requestNos.push_back(p.header().requestNo);
            },
            [&](uint16_t no) { r.dropped.push_back(no); });
        if (!ok) return false;
        pending.erase(0, used);
    }
    return true;
}

// One frame of request 5's template-data package, as a server would send it.
std::string frame5(const std::string& payload, uint16_t total = 1, uint16_t index = 0, uint8_t flags = 0) {
    QuoteFrameHeader h;
    h.type = 183;
    h.total = total;
    h.index = index;
    h.length = static_cast<uint16_t>(payload.size());
    h.requestNo = 5;
    h.flags = flags;
    uint8_t raw[12];
    h.encode(raw);
    return std::string(reinterpret_cast<char*>(raw), 12) + payload;
}

// A zlib stream of n zero bytes: tens of MiB shrink into one frame.
std::string zlibZeros(size_t n) {
    const std::string zeros(n, '\0');
    uLongf len = compressBound(zeros.size());
    std::string z(len, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(),
              9);
    z.resize(len);
    return z;
}

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

}  // namespace

// A reply of three frames is handed over once, after its last frame, with the
// payloads in order; the same holds when each frame is compressed and whatever
// the pieces the stream arrives in.
TEST(QuotePackageReader, FramesOfAPackageAreJoinedInOrder) {
    const std::string payload = pattern(30000);
    struct Case {
        int frames;
        bool compress;
        size_t step;
    } cases[] = {{3, false, 1 << 20}, {3, true, 1 << 20}, {3, false, 7}, {3, true, 5}, {1, true, 11}};
    for (const Case& c : cases) {
        QuotePackageReader reader;
        Received r;
        const std::string stream = vxsim::encodePackage(183, 42, payload, {c.frames, c.compress});
        ASSERT_TRUE(feed(reader, stream, c.step, r));
        ASSERT_EQ(r.packages.size(), 1u) << c.frames << c.compress << c.step;
        EXPECT_EQ(r.packages[0], payload);
        EXPECT_EQ(r.requestNos[0], 42);
        EXPECT_TRUE(r.dropped.empty());
        EXPECT_FALSE(reader.isAssembling());
    }
}

TEST(QuotePackageReader, TwoPackagesInOneReadAreBothHandedOver) {
    QuotePackageReader reader;
    Received r;
    const std::string stream = vxsim::encodePackage(180, 1, "one") + vxsim::encodePackage(183, 2, "two", {2});
    ASSERT_TRUE(feed(reader, stream, stream.size(), r));
    EXPECT_EQ(r.packages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(r.requestNos, (std::vector<uint16_t>{1, 2}));
}

// One compressed frame that inflates far beyond the 8 KiB estimate.
TEST(QuotePackageReader, ACompressedFrameGrowsItsPackage) {
    QuotePackageReader reader;
    Received r;
    const std::string payload = pattern(200000);
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(feed(reader, vxsim::encodePackage(183, 3, payload, {1, true, 0x40, 0x8000}), 1 << 20, r));
    ASSERT_EQ(r.packages.size(), 1u);
    EXPECT_EQ(r.packages[0], payload);
    EXPECT_GT(asserts.delta(), 0u);  // each growth past the estimate is noted
}

// Header fields and inflated sizes are not trusted for memory: each of these
// packages is dropped, its request told, and the stream goes on.
TEST(QuotePackageReader, PackagesPastTheLimitsAreDroppedAndTheStreamGoesOn) {
    const std::string after = vxsim::encodePackage(183, 9, "next");
    struct Case {
        const char* what;
        std::string stream;
    };
    // 40 MiB of zeros shrink to one frame; inflated they pass the cap.
    const std::string z = zlibZeros(40u << 20);
    ASSERT_LE(z.size(), QuoteFrame::kMaxPayload);
    const Case cases[] = {
        // 65535 frames announced; two of them arrive.
        {"65535 frames", frame5("huge", 65535, 0) + frame5("huge", 65535, 1)},
        {"not zlib", frame5(std::string(16, 'z'), 1, 0, QFF_Zlib)},
        {"inflates past the cap", frame5(z, 1, 0, QFF_Zlib)},
    };
    for (const Case& c : cases) {
        QuotePackageReader reader;
        Received r;
        ASSERT_TRUE(feed(reader, c.stream + after, 1 << 20, r)) << c.what;
        EXPECT_EQ(r.dropped, std::vector<uint16_t>{5}) << c.what;
        EXPECT_EQ(r.packages, std::vector<std::string>{"next"}) << c.what;
    }
}

// A stream whose framing is lost cannot be read on: the reader says so.
TEST(QuotePackageReader, AWrongLeadByteOrLengthStopsTheStream) {
    for (const auto& [lead, length] : {std::pair<uint8_t, uint16_t>{0x41, 4}, {0x40, 0xFFFF}}) {
        QuoteFrameHeader h;
        h.lead = lead;
        h.type = 183;
        h.length = length;
        uint8_t raw[12];
        h.encode(raw);
        QuotePackageReader reader;
        Received r;
        EXPECT_FALSE(feed(reader, std::string(reinterpret_cast<char*>(raw), 12) + "abcd", 64, r));
        EXPECT_TRUE(r.packages.empty());
    }
}

// The two memory limits hold at their edge: a package of exactly kMaxFrames
// frames and one that inflates to exactly kMaxSize bytes are handed over;
// one frame or one byte more and the package is dropped.
TEST(QuotePackageReader, TheLimitsHoldAtTheirEdge) {
    auto frames = [](uint32_t total) {
        std::string stream;
        for (uint32_t i = 0; i < total; ++i) stream += frame5("f", uint16_t(total), uint16_t(i));
        return stream;
    };
    struct Case {
        const char* what;
        std::string stream;
        size_t size;  // of the package handed over; 0: dropped
    };
    const Case cases[] = {
        {"kMaxFrames frames", frames(QuotePackage::kMaxFrames), QuotePackage::kMaxFrames},
        {"one frame more", frames(QuotePackage::kMaxFrames + 1), 0},
        {"inflates to kMaxSize", frame5(zlibZeros(QuotePackage::kMaxSize), 1, 0, QFF_Zlib), QuotePackage::kMaxSize},
        {"inflates one byte past", frame5(zlibZeros(QuotePackage::kMaxSize + 1), 1, 0, QFF_Zlib), 0},
    };
    for (const Case& c : cases) {
        QuotePackageReader reader;
        size_t handed = 0;
        std::vector<uint16_t> dropped;
        size_t used = 0;
        ASSERT_TRUE(reader.read(
            reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size(), used,
            [&](QuotePackage& p) { handed = p.size(); }, [&](uint16_t no) { dropped.push_back(no); }))
            << c.what;
        EXPECT_EQ(used, c.stream.size()) << c.what;
        EXPECT_EQ(handed, c.size) << c.what;
        EXPECT_EQ(dropped, c.size ? std::vector<uint16_t>{} : std::vector<uint16_t>{5}) << c.what;
        EXPECT_FALSE(reader.isAssembling()) << c.what;
    }
}
