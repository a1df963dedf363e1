// The sibling link's datagrams as bytes: what each tag reads, lengths on
// both sides of the right one, texts that fill their field without a
// terminator, and the datagrams the terminal writes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Halvane/HVClientLink/LinkDatagram.h"

namespace {

namespace ld = link_datagram;

ld::Datagram readText(const std::string& bytes) {
    return ld::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string cod(size_t size, const std::string& first, const std::string& second) {
    std::string out(size, '\0');
    std::memcpy(out.data(), "COD|", 4);
    if (size >= 16 + first.size()) std::memcpy(out.data() + 16, first.data(), first.size());
    if (size >= 48 + second.size()) std::memcpy(out.data() + 48, second.data(), second.size());
    return out;
}

std::string withId(const char* tag, uint32_t id, size_t size = 8) {
    std::string out(tag, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(id >> (8 * i)));
    out.resize(size, '\x7f');
    return out;
}

struct LengthCase {
    const char* name;
    std::string bytes;
    ld::Kind kind;
    bool rightLength;
};

TEST(LinkDatagram, EachTagHasOneRightLength) {
    const LengthCase cases[] = {
        {"COD 66", cod(66, "rb2410", ""), ld::Kind::Cod, true},
        {"COD 65", cod(65, "rb2410", ""), ld::Kind::Cod, false},
        {"COD 67", cod(67, "rb2410", ""), ld::Kind::Cod, false},
        {"COD tag only", "COD|", ld::Kind::Cod, false},
        {"QTE 188", std::string("QTE|") + std::string(184, 'q'), ld::Kind::Qte, true},
        {"QTE 187", std::string("QTE|") + std::string(183, 'q'), ld::Kind::Qte, false},
        {"CHK 8", withId("CHK|", 5), ld::Kind::Chk, true},
        {"CHK 7", withId("CHK|", 5, 7), ld::Kind::Chk, false},
        {"CHK 9", withId("CHK|", 5, 9), ld::Kind::Chk, false},
        {"ACP 8", withId("ACP|", 5), ld::Kind::Acp, true},
        {"ACP 5", withId("ACP|", 5, 5), ld::Kind::Acp, false},
        {"ERR 4", "ERR|", ld::Kind::Err, true},
        {"ERR longer", "ERR|and more", ld::Kind::Err, true},
        {"unknown tag", "XYZ|1234", ld::Kind::Unknown, true},
        {"three bytes", "ACP", ld::Kind::Short, true},
        {"empty", "", ld::Kind::Short, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ld::Datagram d = readText(c.bytes);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.rightLength, c.rightLength);
    }
}

// A wrong length carries no fields: a short ACP never yields the bytes
// after it, a long COD never yields its texts.
TEST(LinkDatagram, AWrongLengthReadsNoField) {
    EXPECT_EQ(readText(withId("ACP|", 77, 7)).id, 0u);
    EXPECT_EQ(readText(withId("CHK|", 77, 9)).id, 0u);
    const ld::Datagram d = readText(cod(67, "rb2410", "cu2411"));
    EXPECT_TRUE(d.first.empty());
    EXPECT_TRUE(d.second.empty());
}

TEST(LinkDatagram, IdsAreLittleEndian) {
    EXPECT_EQ(readText(withId("ACP|", 0x01020304)).id, 0x01020304u);
    EXPECT_EQ(readText(withId("CHK|", 5)).id, 5u);
}

// Texts that fill their whole field end at the field's end, not at the
// next zero somewhere after it.
TEST(LinkDatagram, UnterminatedTextsEndAtTheirField) {
    const ld::Datagram d = readText(cod(66, std::string(32, 'a'), std::string(18, 'b')));
    EXPECT_EQ(d.first, std::string(32, 'a'));
    EXPECT_EQ(d.second, std::string(18, 'b'));
    const ld::Datagram e = readText(cod(66, "rb2410", "!A00000001"));
    EXPECT_EQ(e.first, "rb2410");
    EXPECT_EQ(e.second, "!A00000001");
}

TEST(LinkDatagram, TheTerminalsDatagrams) {
    const auto log = ld::makeLog(0x00ABCDEF);
    EXPECT_EQ(std::string(log.begin(), log.end()), std::string("LOG|\xEF\xCD\xAB", 7));
    // Only the three low bytes of the id fit.
    const auto big = ld::makeLog(88888);
    EXPECT_EQ(std::string(big.begin(), big.end()), std::string("LOG|\x38\x5B\x01", 7));
    const auto asr = ld::makeAsr();
    EXPECT_EQ(std::string(asr.begin(), asr.end()), "ASR|");

    const auto c = ld::makeCod("rb2410");
    ASSERT_EQ(c.size(), 65u);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "COD|");
    EXPECT_EQ(std::string(c.begin() + 4, c.begin() + 16), std::string(12, '\0'));
    EXPECT_EQ(std::string(c.begin() + 16, c.begin() + 22), "rb2410");
    EXPECT_EQ(std::string(c.begin() + 22, c.end()), std::string(65 - 22, '\0'));
    // A code of 31 bytes fills 16 to 46; a longer one is cut there, 47 stays zero.
    const auto longest = ld::makeCod(std::string(40, 'x'));
    EXPECT_EQ(std::string(longest.begin() + 16, longest.begin() + 47), std::string(31, 'x'));
    EXPECT_EQ(longest[47], 0);
}

}  // namespace
