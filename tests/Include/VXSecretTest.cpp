/*
 * These tests pin down a byte scrambler whose encode and decode each run as a stream: one VXSecret
 * object carries its position from call to call, so a fresh object is needed to start again. Most
 * inputs are seeded pseudo-random bytes that go through encode and back. The last two tests write
 * files into a temporary directory and check what load returns, its length output and how many
 * asserts it raises.
 */
#include "Include/VXSecret.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(gen());
    return v;
}

// One object encodes all the pieces, so its state runs on across the cuts. The sizes must not add
// up to more than plain.size(), since nothing here checks the bounds.
std::vector<uint8_t> encodeInPieces(const std::vector<uint8_t>& plain, std::vector<size_t> pieces) {
    std::vector<uint8_t> out(plain.size());
    VXSecret s;
    size_t off = 0;
    for (size_t n : pieces) {
        s.encode(plain.data() + off, n, out.data() + off);
        off += n;
    }
    return out;
}

}  // namespace

TEST(VXSecret, EncodeThenDecodeGivesTheBytesBackAtEveryLength) {
    for (size_t len : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{3000}}) {
        SCOPED_TRACE(len);
        const auto plain = randomBytes(len, static_cast<unsigned>(len));
        std::vector<uint8_t> stored(len), back(len);
        VXSecret().encode(plain.data(), len, stored.data());
        VXSecret().decode(stored.data(), len, back.data());
        EXPECT_EQ(back, plain);
        // Equality proves nothing at length 0, and a very short result could match by chance.
        if (len > 16) {
            EXPECT_NE(stored, plain);
        }
    }
}

TEST(VXSecret, PiecesShareOneStreamInBothDirections) {
    const auto plain = randomBytes(3000, 7);
    const auto whole = encodeInPieces(plain, {3000});
    EXPECT_EQ(encodeInPieces(plain, {1024, 1024, 952}), whole);
    // 1024 is four full turns of the 256-byte table, so the cuts above would not notice a table
    // position reset on each call. Cuts at 1 and 1000 fall mid-table and do.
    EXPECT_EQ(encodeInPieces(plain, {1, 999, 2000}), whole);

    std::vector<uint8_t> back(whole.size());
    VXSecret s;
    s.decode(whole.data(), 1024, back.data());
    s.decode(whole.data() + 1024, 1024, back.data() + 1024);
    s.decode(whole.data() + 2048, 952, back.data() + 2048);
    EXPECT_EQ(back, plain);

    // In place, as the file loader does it.
    std::vector<uint8_t> inPlace = whole;
    VXSecret().decode(inPlace.data(), inPlace.size(), inPlace.data());
    EXPECT_EQ(inPlace, plain);
}

TEST(VXSecret, TablePositionWrapsAfter256Bytes) {
    // With every stored byte 0 the plain bytes are the table bytes themselves,
    // except the first, which also carries the start byte.
    std::vector<uint8_t> stored(257, 0), plain(257);
    VXSecret().decode(stored.data(), stored.size(), plain.data());
    // Index 256 is table position 0 again, so it differs from index 0 only by the start byte.
    EXPECT_EQ(plain[256], static_cast<uint8_t>(plain[0] ^ VXSecret::kStartByte));
    EXPECT_EQ(plain[256], VXSecret::tableByte(0));
    EXPECT_EQ(plain[255], VXSecret::tableByte(255));
}

TEST(VXSecret, LoadUnscramblesAWholeFileWithSpareBytes) {
    vxtest::TempDir dir;
    const std::string text = "{\"RegisterName\":\"模拟\",\"SoftType\":1}";
    std::string stored(text.size(), '\0');
    VXSecret().encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                      reinterpret_cast<uint8_t*>(stored.data()));
    vxtest::writeFile(dir / "License", stored);

    // A nonzero start value shows that load really sets the length.
    size_t len = 99;
    auto buf = VXSecret::load((dir / "License").c_str(), len);
    ASSERT_TRUE(buf);
    ASSERT_EQ(len, text.size());
    EXPECT_EQ(std::string(buf.get(), len), text);
    for (size_t i = 0; i < VXSecret::kSpareBytes; ++i) EXPECT_EQ(buf[len + i], 0);
}

TEST(VXSecret, LoadOfEmptyMissingAndNonFiles) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "empty", "");
    size_t len = 99;
    {
        vxtest::AssertCounter asserts;
        auto buf = VXSecret::load((dir / "empty").c_str(), len);
        ASSERT_TRUE(buf);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(asserts.delta(), 0u);
    }
    // Unlike the empty file, these give a null buffer and one assert each; len is 0 in both cases,
    // so only the pointer tells them apart.
    for (std::string path : {(dir / "missing").string(), dir.str(), std::string()}) {
        SCOPED_TRACE(path);
        vxtest::AssertCounter asserts;
        len = 99;
        EXPECT_FALSE(VXSecret::load(path.c_str(), len));
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(asserts.delta(), 1u);
    }
}
