/*
 * Drives the template walker with hand-built bytes and compares the text log of its callbacks,
 * which shows both what was delivered and where the walk stopped. The templates are read once and
 * shared by the tests, while parsers are created per test or per case. Assertion counts are
 * checked as well, because some malformed blocks are reported and others are refused silently. The
 * last test covers the conversion of raw prices, which needs no parser.
 */
#include <cfloat>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "support/TestSupport.h"

using vxtest::Bytes;

namespace {

// The temporary folder is gone once the initialiser returns, so later calls rely on the table held
// in memory.
VexoProtocolParsers::TablePtr testTable() {
    static VexoProtocolParsers::TablePtr table = [] {
        vxtest::TempDir dir;
        vxtest::writeFile(dir / "vxtransclnt.xml", vxtest::kTestTemplates);
        return VexoProtocolParsers::readTemplateFile((dir / "vxtransclnt.xml").string());
    }();
    return table;
}

// A block begins with its package number in two bytes; the cases append the mask and the values.
Bytes block(uint16_t package) { return Bytes().u16(package); }

}  // namespace

TEST(DynPackageParser, WalksBlocksAlongTheirTemplate) {
    ASSERT_TRUE(testTable());
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        const char* log;
        uint64_t asserts = 0;
        // No item in the test templates has id -1, so by default nothing is refused.
        int32_t refuseId = -1;
    };
    // Mask bits run from the highest down: 0xA0 is 1010 0000 and picks items 1 and 3. A row mask
    // works the same way, so 0x40 picks the second column, id 8. Each row also carries its byte
    // length, which lets the walk go on after surplus data: a row of length 4 with 3 bytes used
    // skips the last one and still delivers item 2.
    const Case cases[] = {
        {"mask 0xA0 delivers the first and third items", block(1).u8(1).u8(0xA0).u8(11).u8(33), true,
         "1=11;3=33;end;"},
        {"mask length 0 means every item", block(1).u8(0).u8(11).u8(22).u8(33), true, "1=11;2=22;3=33;end;"},
        {"mask=\"0\" reads no mask byte",
         block(2).i16(-2).i32(-70000).i64(1ll << 40).f32(1.5f).f64(-2.25), true,
         "1=-2;2=-70000;3=1099511627776;4=1.5;5=-2.25;end;"},
        {"text of 5 takes 6 bytes, unicode of 5 takes 12", block(3).str("abcde").ustr(u"价格abc").u8(9), true,
         "1=abcde;2=价格abc;3=9;end;"},
        {"array rows share one row mask",
         block(4).u8(1).u16(2).u8(1).u8(0x40).u16(2).i16(300).u16(2).i16(-1).u8(2), true,
         "1=1;A(2);r0;0:8=300;/r;r1;1:8=-1;/r;/A;2=2;end;"},
        {"array without rows", block(4).u8(1).u16(0).u8(2), true, "1=1;A(0);2=2;end;"},
        {"big array without row mask", block(5).u32(1).u16(7).i32(5).str("ok"), true,
         "A(1);r0;0:9=5;0:10=ok;/r;/A;end;"},
        {"row with more data than items skips the rest",
         block(4).u8(1).u16(1).u8(0).u16(4).u8(7).i16(8).u8(0xEE).u8(2), true,
         "1=1;A(1);r0;0:7=7;0:8=8;/r;/A;2=2;end;", 1},
        {"unknown item type ends the walk", block(6).u8(1).u8(2).u8(3), true, "1=1;end;"},
        {"reply shorter than its template", block(2).i16(5), true, "1=5;end;"},
        {"leftover bytes without a mask", block(7).u8(1).u8(2), true, "1=1;end;", 1},
        {"handler refusal stops the block", block(2).i16(5).i32(6), false, "1=5;refuse;", 0, 2},
        {"value running past the block", block(2).i16(5).u16(1), false, "1=5;"},
        {"text without terminator", block(3).raw("abc"), false, ""},
        {"unicode text without terminator", block(3).str("a").u16('b'), false, "1=a;"},
        // A count the block cannot hold never reaches the handler, which may
        // reserve that many rows.
        {"row count larger than the bytes left", block(4).u8(1).u16(60000).u8(0).u16(1).u8(1), false, "1=1;"},
        {"big row count larger than the bytes left", block(5).u32(0xFFFFFFFF).u16(0), false, ""},
        {"row length past the block", block(4).u8(1).u16(1).u8(0).u16(50).i16(1), false, "1=1;A(1);"},
        {"row mask past the block", block(4).u8(1).u16(1).u8(9).u8(0xFF), false, "1=1;"},
        {"mask length past the block", block(1).u8(5).u8(0xFF), false, "", 1},
        {"block too short for its mask", block(1), false, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t package = DynPackageParser::readUInt16(c.bytes.data());
        // A parser takes one template for life, so each case needs a new one.
        vxtest::RecordingParser parser;
        parser.setItems(testTable()->at(package));
        parser.refuseId = c.refuseId;
        // Counting starts after the set-up, so the difference belongs to the parse alone.
        vxtest::AssertCounter asserts;
        EXPECT_EQ(parser.ParsePackage(c.bytes.data(), c.bytes.size()), c.ok);
        // In a refused block the log keeps what was delivered before the fault, and "end;" is
        // missing. Handlers must therefore expect items from a block that later fails.
        EXPECT_EQ(parser.log, c.log);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

TEST(DynPackageParser, ParserIsReusedBlockAfterBlock) {
    vxtest::RecordingParser parser;
    parser.setItems(testTable()->at(1));
    Bytes first = block(1).u8(1).u8(0x80).u8(5);
    // Mask length 0 must bring back all three items, so the mask of the first block may not
    // linger.
    Bytes second = block(1).u8(0).u8(1).u8(2).u8(3);
    EXPECT_TRUE(parser.ParsePackage(first.data(), first.size()));
    EXPECT_EQ(parser.log, "1=5;end;");
    EXPECT_TRUE(parser.ParsePackage(second.data(), second.size()));
    EXPECT_EQ(parser.log, "1=1;2=2;3=3;end;");
}

TEST(DynPackageParser, WithoutTemplateEveryBlockIsRefused) {
    ASSERT_TRUE(testTable());
    vxtest::RecordingParser parser;
    Bytes b = block(1).u8(0).u8(1);
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(parser.ParsePackage(b.data(), b.size()));
    parser.setItems(testTable()->at(1));
    parser.setItems(testTable()->at(2));  // a second template is refused
    // One assertion comes from parsing without a template and one from the second setItems, which
    // leaves the first template in place.
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(parser.getItems(), testTable()->at(1));
}

// Three raw values are markers and are not divided: INT32_MAX gives DBL_MAX, INT32_MIN gives 0.0,
// and 0 gives DBL_MIN, which keeps a sent zero apart from 0.0. Otherwise 12345 at rate 100 is
// 123.45. A zero rate yields DBL_MAX and one assertion.
TEST(DynPackageParser, RawPricesBecomeDoubles) {
    struct Case {
        int32_t raw;
        uint32_t rate;
        double expected;
        uint64_t asserts;
    };
    const Case cases[] = {
        {12345, 100, 123.45, 0},   {-250, 100, -2.5, 0},          {0, 100, DBL_MIN, 0},
        {INT32_MAX, 100, DBL_MAX, 0}, {INT32_MIN, 100, 0.0, 0}, {7, 0, DBL_MAX, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        vxtest::AssertCounter asserts;
        EXPECT_DOUBLE_EQ(DynPackageParser::toDouble(c.raw, c.rate), c.expected);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
    EXPECT_EQ(DynPackageParser::toDouble(0, static_cast<uint32_t>(100)), 2.2250738585072014e-308);

    CodeInfo info(CIS_QUOTE);
    info.priceRate = 1000;
    EXPECT_DOUBLE_EQ(DynPackageParser::toDouble(4321, &info), 4.321);
    // Without an instrument the raw value is taken at rate 1, and the markers still apply.
    EXPECT_DOUBLE_EQ(DynPackageParser::toDouble(4321, static_cast<const CodeInfo*>(nullptr)), 4321.0);
    EXPECT_EQ(DynPackageParser::toDouble(INT32_MAX, static_cast<const CodeInfo*>(nullptr)), DBL_MAX);
}
