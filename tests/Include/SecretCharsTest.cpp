/*
 * Tests a fixed-size holder that keeps a short text masked in memory and gives it back through a
 * temporary plain copy. Text goes in with setPwd and is read through Pwd::Plain; some tests also
 * look at the holder's raw bytes. Text that does not fit or cannot be masked is cut and recorded
 * as an assert, which AssertCounter counts.
 */
#include "Include/SecretChars.h"

#include <cstring>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using Pwd = SecretChars<41>;

// The returned string is built before plain is destroyed, so it outlives the wiped copy.
std::string readBack(const Pwd& holder) {
    Pwd::Plain plain(holder);
    return plain.c_str();
}

// The holder's own bytes (its only member is the byte array).
unsigned char* storedBytes(Pwd& holder) { return reinterpret_cast<unsigned char*>(&holder); }

}  // namespace

TEST(SecretChars, StoresAtMost40Characters) {
    // One byte more than the text limit and no other members, which is what lets storedBytes treat
    // the object as a byte array.
    static_assert(sizeof(Pwd) == 41);
    const struct {
        std::string text;
        std::string expected;
        uint64_t asserts;
    } cases[] = {
        {"abc123", "abc123", 0},
        {std::string(40, 'p'), std::string(40, 'p'), 0},
        {std::string(40, 'q') + "X", std::string(40, 'q'), 1},
        {std::string(100, 'r'), std::string(40, 'r'), 1},
        {"口令", "口令", 0},  // UTF-8 bytes
    };
    for (const auto& c : cases) {
        Pwd holder;
        // Made anew for each case, so delta counts that case's asserts alone.
        vxtest::AssertCounter asserts;
        holder.setPwd(c.text.c_str());
        EXPECT_EQ(asserts.delta(), c.asserts) << c.text;
        EXPECT_EQ(readBack(holder), c.expected);
        EXPECT_FALSE(holder.empty());
    }
}

TEST(SecretChars, EmptyOrMissingTextLeavesAnEmptyHolder) {
    Pwd holder;
    EXPECT_TRUE(holder.empty());
    // Stored first so that null has old text to remove; the empty string is tested the same way
    // below.
    holder.setPwd("secret");
    holder.setPwd(nullptr);
    EXPECT_TRUE(holder.empty());
    EXPECT_EQ(readBack(holder), "");
    holder.setPwd("secret");
    holder.setPwd("");
    EXPECT_TRUE(holder.empty());
}

TEST(SecretChars, PlainTextIsNeverStoredAndReadingStopsAt40) {
    Pwd holder;
    const std::string pwd = "HunterHunter2024";
    holder.setPwd(pwd.c_str());
    const unsigned char* bytes = storedBytes(holder);
    EXPECT_EQ(::memmem(bytes, sizeof(Pwd), pwd.data(), pwd.size()), nullptr);
    for (size_t i = 0; i < pwd.size(); ++i) EXPECT_NE(bytes[i], static_cast<unsigned char>(pwd[i]));

    // Whatever the 41st byte holds, at most 40 bytes come back.
    Pwd full;
    full.setPwd(std::string(40, 'z').c_str());
    // Puts a masked 'z' where the end mark would be, so reading has to stop by length.
    storedBytes(full)[40] = 'z' ^ Pwd::kMask;
    EXPECT_EQ(readBack(full), std::string(40, 'z'));
}

TEST(SecretChars, PlainCopyIsWipedAfterUse) {
    Pwd holder;
    holder.setPwd("topsecret");
    Pwd::Plain plain(holder);
    ASSERT_STREQ(plain.c_str(), "topsecret");
    // Called directly because the buffer may not be read once the destructor has run.
    plain.wipe();  // what the destructor does when the call ends
    const char* p = plain.c_str();
    for (size_t i = 0; i < 41; ++i) EXPECT_EQ(p[i], 0) << i;

    holder.clear();
    for (size_t i = 0; i < 41; ++i) EXPECT_EQ(storedBytes(holder)[i], 0) << i;
}

TEST(SecretChars, MaskByteInTheTextIsRecorded) {
    Pwd holder;
    vxtest::AssertCounter asserts;
    // The literal is split because "\xFFcd" would be read as one long hex escape. The text ends
    // before the 0xFF byte, leaving "ab".
    holder.setPwd("ab\xFF" "cd");
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(readBack(holder), "ab");
}

TEST(SecretChars, CopyKeepsTheMaskedText) {
    Pwd pwd;
    pwd.setPwd("pin-or-password");
    Pwd pin = pwd;
    EXPECT_EQ(readBack(pin), "pin-or-password");
}
