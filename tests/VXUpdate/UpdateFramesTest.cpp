/*
 * Checks the byte layout of the update protocol's messages without a connection. Requests are
 * built by updwire and read back at fixed offsets through textAt, u32At and zeroAt; their payload
 * starts at offset 7, after the header. For replies the direction is reversed: the tests make
 * payloads without a header, and the readers must accept, shorten or refuse them according to the
 * size passed in.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "VXUpdate/UpdateFrames.h"

namespace {

using updwire::Bytes;

// Like the two helpers below, this indexes without a bounds check: offset plus size must lie
// inside the frame.
std::string textAt(const Bytes& b, size_t offset, size_t size) { return updwire::fieldText(&b[offset], size); }
// Reads low byte first. The top byte is widened to unsigned before its shift, because as a
// promoted int a value from 0x80 up would reach the sign bit.
uint32_t u32At(const Bytes& b, size_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24; }
bool zeroAt(const Bytes& b, size_t offset, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (b[offset + i]) return false;
    return true;
}

TEST(UpdateFramesTest, HeartbeatIsSevenFixedBytes) {
    EXPECT_EQ(updwire::heartbeat(), (Bytes{0x40, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// Each request's header: lead, command, package type, no flags, payload length.
TEST(UpdateFramesTest, RequestHeadersAndSizes) {
    updwire::DownloadArgs args;
    args.name = "x";
    // Totals are 7 header bytes plus fixed-size fields, so the length of a text doesn't change
    // them. A version list is 7 + 8 + 16 + 4 + 4 = 39 and a download 7 + 1 + 256 + 16 + 4 + 4 =
    // 288.
    const struct {
        const char* name;
        Bytes frame;
        uint16_t command;
        uint8_t type;
        size_t total;
    } cases[] = {
        {"login", updwire::login(1888, ""), 5, 2, 133},
        {"version list", updwire::versionList("KTW", "1.0.0.0"), 3, 64, 39},
        {"file list", updwire::fileList("KTW", "1.0.0.0", 1, 20250101), 4, 65, 39},
        {"report", updwire::versionReport("KTW", "1.0.0.0", "1.1.0.0"), 6, 66, 56},
        {"download", updwire::download(args), 7, 3, 288},
        {"file done", updwire::fileDone(7), 8, 4, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be fatal: the header is read from these bytes next.
        ASSERT_EQ(c.frame.size(), c.total);
        const auto h = updwire::Header::read(c.frame.data());
        EXPECT_EQ(c.frame[0], 0x40);
        EXPECT_EQ(h.command, c.command);
        EXPECT_EQ(h.type, c.type);
        EXPECT_EQ(h.flags, 0);
        EXPECT_EQ(h.length, c.total - 7);
    }
}

TEST(UpdateFramesTest, LoginRecordFields) {
    // A negative id shows that all 32 bits are carried, as the cast below turns them back into -5.
    const Bytes b = updwire::login(-5, "00163E0A0B0C");
    EXPECT_EQ(textAt(b, 7, 32), "devu");
    EXPECT_EQ(textAt(b, 39, 32), "devu");
    EXPECT_EQ(static_cast<int32_t>(u32At(b, 71)), -5);
    EXPECT_EQ(textAt(b, 75, 16), "0.0.0.0");
    EXPECT_EQ(b[91], 0x00);
    EXPECT_EQ(b[92], 0x01);
    EXPECT_EQ(textAt(b, 93, 20), "00163E0A0B0C");
    EXPECT_TRUE(zeroAt(b, 113, 20));
}

// Without a qualifying adapter the address field is all zero.
TEST(UpdateFramesTest, LoginWithoutAdapterHasZeroAddressField) {
    EXPECT_TRUE(zeroAt(updwire::login(1888, ""), 93, 20));
}

// Versions are cut to 15 characters, appName to 7: 15 and 7 stay whole, 16 and 8 lose one.
TEST(UpdateFramesTest, TextsCutToTheirFields) {
    // The fields are 16 and 8 bytes wide and keep their last byte for the terminator. Both rounds
    // therefore expect the same a7 and v15, whether or not the input was one character too long.
    const std::string v15 = "12345.12345.123", v16 = v15 + "4";
    const std::string a7 = "ABCDEFG", a8 = a7 + "H";
    for (const auto& [app, ver] : {std::pair{a7, v15}, std::pair{a8, v16}}) {
        SCOPED_TRACE(app);
        const Bytes list = updwire::versionList(app, ver);
        EXPECT_EQ(textAt(list, 7, 8), a7);
        EXPECT_EQ(textAt(list, 15, 16), v15);
        // A version list has the same layout as a file list, but the caller can't choose these two
        // numbers: they are fixed at 0 and 20181201.
        EXPECT_EQ(u32At(list, 31), 0u);
        EXPECT_EQ(u32At(list, 35), 20181201u);
        const Bytes files = updwire::fileList(app, ver, 9, 20250102);
        EXPECT_EQ(textAt(files, 7, 8), a7);
        EXPECT_EQ(textAt(files, 15, 16), v15);
        EXPECT_EQ(u32At(files, 31), 9u);
        EXPECT_EQ(u32At(files, 35), 20250102u);
        const Bytes report = updwire::versionReport(app, ver, ver);
        EXPECT_EQ(textAt(report, 7, 8), a7);
        EXPECT_EQ(textAt(report, 15, 16), v15);
        EXPECT_EQ(textAt(report, 31, 16), v15);
        EXPECT_TRUE(zeroAt(report, 47, 9));
    }
}

TEST(UpdateFramesTest, DownloadCarriesResumeFieldsOnlyWhenResuming) {
    updwire::DownloadArgs args;
    args.name = "1.1.0.0/bin/Halvane";
    args.fileClass = 3;
    args.md5.fill(0xAB);
    args.size = 10000;
    args.downloaded = 4096;
    args.resume = true;
    Bytes b = updwire::download(args);
    EXPECT_EQ(b[7], 3);
    EXPECT_EQ(textAt(b, 8, 256), args.name);
    EXPECT_EQ(b[264], 0xAB);
    EXPECT_EQ(b[279], 0xAB);
    EXPECT_EQ(u32At(b, 280), 10000u);
    EXPECT_EQ(u32At(b, 284), 4096u);
    // The other arguments keep their values, so the zeros below come from the flag alone. They
    // cover the digest, size and offset, 16 + 4 + 4 = 24 bytes, and the file class is sent as 0
    // too.
    args.resume = false;
    b = updwire::download(args);
    EXPECT_EQ(b[7], 0);
    EXPECT_TRUE(zeroAt(b, 264, 24));
    // A name of 256 characters keeps 255 and its terminator.
    args.name = std::string(256, 'n');
    b = updwire::download(args);
    EXPECT_EQ(textAt(b, 8, 256).size(), 255u);
}

TEST(UpdateFramesTest, FileDoneCarriesTransferNumber) {
    // Four different bytes make a wrong byte order visible.
    const Bytes b = updwire::fileDone(0x01020304);
    EXPECT_EQ(u32At(b, 7), 0x01020304u);
    EXPECT_EQ(b[11], 0);
}

// Builds a reply page: three 16-bit numbers, low byte first, then the entries. count is what the
// page announces and entries what it really holds, so a test can make them disagree.
Bytes versionPage(uint16_t total, uint16_t first, uint16_t count, int entries, uint16_t trailing) {
    Bytes p = {uint8_t(total), uint8_t(total >> 8), uint8_t(first), uint8_t(first >> 8), uint8_t(count),
               uint8_t(count >> 8)};
    for (int i = 0; i < entries; ++i) {
        // An entry is 27 fixed bytes plus its trailing data, whose length stands at offset 25. The
        // text must stay shorter than 16 bytes, as the echo number starts there.
        Bytes e(27 + trailing, 0);
        const std::string text = "1.0.0." + std::to_string(i);
        std::memcpy(e.data(), text.data(), text.size());
        e[16] = 7;
        e[20] = 0x11;
        e[25] = uint8_t(trailing);
        e[26] = uint8_t(trailing >> 8);
        p.insert(p.end(), e.begin(), e.end());
    }
    return p;
}

// Announced counts never read past the data: only whole entries are taken.
TEST(UpdateFramesTest, VersionPageBoundedByData) {
    // In the third row the only entry claims 255 trailing bytes where none follow, so it is
    // dropped whole. In the last, the page shrinks from 6 + 2 * 27 = 60 to 59 bytes; the second
    // entry starts at 33 and finds 26 of its 27 bytes, which leaves one.
    const struct {
        const char* name;
        Bytes page;
        size_t entries;
    } cases[] = {
        {"as announced", versionPage(2, 0, 2, 2, 3), 2},
        {"count larger than the data", versionPage(100, 0, 100, 2, 0), 2},
        {"trailing length past the end", [] {
             Bytes b = versionPage(1, 0, 1, 1, 0);
             b[6 + 25] = 0xFF;
             return b;
         }(), 0},
        {"cut inside the second entry", [] {
             Bytes b = versionPage(2, 0, 2, 2, 0);
             b.resize(b.size() - 1);
             return b;
         }(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = updwire::readVersionPage(c.page.data(), c.page.size());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->entries.size(), c.entries);
    }
    // Five bytes can't hold the 6-byte page header; that is refused outright, unlike a page with
    // too few entries.
    EXPECT_FALSE(updwire::readVersionPage(versionPage(0, 0, 0, 0, 0).data(), 5));
    // With 3 trailing bytes the second entry starts at 6 + 30 = 36, so its fields read correctly
    // only if the trailing data of the first was skipped.
    const Bytes two = versionPage(2, 0, 2, 2, 3);
    const auto page = updwire::readVersionPage(two.data(), two.size());
    EXPECT_EQ(page->entries[1].text, "1.0.0.1");
    EXPECT_EQ(page->entries[1].echo, 7u);
    EXPECT_EQ(page->entries[1].date, 0x11u);
}

TEST(UpdateFramesTest, FileDataChunkLimits) {
    // Chunk data follows 11 bytes of fields, so the largest chunk needs 4096 + 11 = 4107 bytes.
    // The buffer has that size, and no row passes a larger payload.
    Bytes d(4107, 0);
    d[0] = 1;
    const struct {
        uint16_t length;
        size_t payload;
        bool ok;
    } cases[] = {{4096, 4107, true}, {4097, 4107, false}, {100, 111, true}, {100, 110, false}, {0, 11, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        d[9] = uint8_t(c.length);
        d[10] = uint8_t(c.length >> 8);
        EXPECT_EQ(updwire::readFileData(d.data(), c.payload).has_value(), c.ok);
    }
}

}  // namespace
