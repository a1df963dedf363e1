/*
 * Feeds zlib streams to UnZip and checks the pair each call returns: bytes written, then bytes
 * consumed. init() has to come first; after that the caller advances its input and output by the
 * two counts until isFinished(). The failure tests tell a broken stream, {0, -1}, from a call made
 * before init(), {0, 0}.
 */
#include "VXUtility/Zip/UnZip.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/TestSupport.h"

namespace {

// Each record takes 9 to 16 characters, so the text lies between 18000 and 32000 bytes, far more
// than the small output buffer used below.
std::string sampleText() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "1=10|2=" + std::to_string(i * 7919) + "|";
    return text;
}

std::vector<unsigned char> deflateAll(const std::string& plain) {
    // compressBound gives the worst case; compress then overwrites `size` with the real length, to
    // which the vector is cut.
    uLongf size = compressBound(plain.size());
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
    out.resize(size);
    return out;
}

}  // namespace

TEST(UnZip, StreamFedInTwoHalvesGivesWholeOutput) {
    const std::string plain = sampleText();
    const auto packed = deflateAll(plain);
    UnZip unzip;
    ASSERT_TRUE(unzip.init());

    // The spare 16 bytes keep output space from being the limit, so each call must consume all the
    // input it is given.
    std::string out(plain.size() + 16, '\0');
    const size_t half = packed.size() / 2;
    auto r1 = unzip.unzip(packed.data(), half, out.data(), out.size());
    EXPECT_EQ(r1.second, static_cast<int64_t>(half));
    // The second call continues both sides: input after the first half, output right after the
    // bytes already written.
    auto r2 = unzip.unzip(packed.data() + half, packed.size() - half, out.data() + r1.first,
                          out.size() - r1.first);
    EXPECT_EQ(r2.second, static_cast<int64_t>(packed.size() - half));
    EXPECT_EQ(r1.first + r2.first, static_cast<int64_t>(plain.size()));
    EXPECT_TRUE(unzip.isFinished());
    out.resize(plain.size());
    EXPECT_EQ(out, plain);
}

TEST(UnZip, SmallOutputBufferReportsWhatWasTaken) {
    const std::string plain = sampleText();
    const auto packed = deflateAll(plain);
    UnZip unzip;
    ASSERT_TRUE(unzip.init());

    // A 100-byte output area: every step reports its own output and input,
    // and the pieces add up to the whole text.
    std::string got;
    size_t offset = 0;
    char out[100];
    // The guard ends the loop if a call makes no progress. At 100 bytes a step, 32000 bytes need
    // about 320 rounds, well below 10000.
    for (int guard = 0; guard < 10000 && !unzip.isFinished(); ++guard) {
        auto [written, consumed] = unzip.unzip(packed.data() + offset, packed.size() - offset, out, sizeof out);
        ASSERT_GE(written, 0);
        ASSERT_LE(written, 100);
        ASSERT_GE(consumed, 0);
        // `out` is reused every round, so only its first `written` bytes are new.
        got.append(out, static_cast<size_t>(written));
        offset += static_cast<size_t>(consumed);
    }
    EXPECT_EQ(offset, packed.size());
    EXPECT_EQ(got, plain);
}

TEST(UnZip, CorruptStreamGivesFailurePair) {
    auto packed = deflateAll(sampleText());
    // The low four bits of the first byte name the method and must be 8 for deflate; 0x12 gives 2.
    packed[0] = 0x12;  // not a zlib header
    UnZip unzip;
    ASSERT_TRUE(unzip.init());
    std::string out(1024, '\0');
    EXPECT_EQ(unzip.unzip(packed.data(), packed.size(), out.data(), out.size()), UnZip::kFailed);
    EXPECT_EQ(UnZip::kFailed, (UnZip::Result{0, -1}));
    EXPECT_EQ(unzip.lastResult(), Z_DATA_ERROR);
}

TEST(UnZip, PresetDictionaryIsAFailureWithRecord) {
    // A zlib header with the dictionary flag set (FDICT) and a valid check value.
    const unsigned char header[] = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01};
    // 0xBB has the flag bit 0x20 set, and 0x78BB is 30907 = 31 * 997, so the header check passes.
    // The last four bytes are the dictionary's id, which makes inflate stop and ask for it.
    UnZip unzip;
    ASSERT_TRUE(unzip.init());
    char out[16];
    vxtest::AssertCounter asserts;
    EXPECT_EQ(unzip.unzip(header, sizeof header, out, sizeof out), UnZip::kFailed);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(UnZip, UnzipWithoutInitIsRefused) {
    UnZip unzip;
    char in[4] = {1, 2, 3, 4};
    char out[16];
    vxtest::AssertCounter asserts;
    EXPECT_EQ(unzip.unzip(in, sizeof in, out, sizeof out), (UnZip::Result{0, 0}));
    EXPECT_EQ(asserts.delta(), 1u);
}

// The second round starts from a finished stream, so init() must clear that state as well as the
// counters behind the returned pair.
TEST(UnZip, InitAgainStartsAFreshStream) {
    const std::string plain = "abcabcabcabcabcabc";
    const auto packed = deflateAll(plain);
    UnZip unzip;
    std::string out(64, '\0');
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(unzip.init());
        auto r = unzip.unzip(packed.data(), packed.size(), out.data(), out.size());
        EXPECT_EQ(r.first, static_cast<int64_t>(plain.size())) << "round " << round;
        EXPECT_EQ(out.substr(0, plain.size()), plain);
    }
}
