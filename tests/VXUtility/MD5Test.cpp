/*
 * Checks MD5 digests against published vectors, both through the one-call hexOf and through an
 * object fed by update, closed by final and read by hex. It also pins the text form of the digest
 * and the rule that an object takes no more input after final.
 */
#include "VXUtility/MD5/MD5.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

struct Vector {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

}  // namespace

TEST(MD5, Rfc1321VectorsWholeAndInPieces) {
    for (const auto& v : kRfc1321) {
        const std::string in = v.input;
        EXPECT_EQ(MD5::hexOf(in), v.digest) << "input: " << in;

        // The same digest when the bytes arrive one at a time, across block borders.
        MD5 md5;
        // The 80-character input crosses the 64-byte block border in mid-stream, and the
        // 62-character one leaves no room for the padding in its first block.
        for (char c : in) md5.update(&c, 1);
        md5.final();
        EXPECT_EQ(md5.hex(), v.digest) << "bytewise input: " << in;
    }
}

TEST(MD5, DigestTextIs32UpperCaseHexDigits) {
    const std::string text = MD5::hexOf(std::string(1000, '\xAB'));
    ASSERT_EQ(text.size(), 32u);
    // The cast matters because isdigit is undefined for negative char values other than EOF.
    for (char c : text) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << text;
}

TEST(MD5, UpdateAfterFinalIsRefusedAndDigestStays) {
    MD5 md5;
    md5.update("abc", 3);
    const MD5::Digest first = md5.final();
    vxtest::AssertCounter asserts;
    md5.update("def", 3);
    EXPECT_EQ(asserts.delta(), 1u);
    // A repeated final must return the stored digest, and the hex text below is still that of
    // "abc" alone.
    EXPECT_EQ(md5.final(), first);
    EXPECT_EQ(md5.hex(), "900150983CD24FB0D6963F7D28E17F72");
}
