/*
 * Exercises Varient, a holder of an empty, bool, integer or text value, and JConfigGlobal, a table
 * of such values over a JSON document. Reads of the table fall back to the caller's default, and
 * values set are seen by later reads and reach the file at save. The table tests compare the whole
 * saved text, so key order and untouched keys count as well. Misuse is measured by the number of
 * asserts recorded, not by a failure.
 */
#include "Halvane/Configure/JConfigGlobal.h"
#include "Halvane/Configure/Varient.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

// A mutable document parsed from text, for feeding values.
struct MutDoc {
    explicit MutDoc(const std::string& json) {
        vxtest::writeFile(dir / "in.json", json);
        EXPECT_TRUE(doc.load((dir / "in.json").c_str()));
    }
    // Declared before doc, so it is built first and destroyed last.
    vxtest::TempDir dir;
    JDocMut doc;
};

}  // namespace

TEST(Varient, TakesJsonValuesOfItsKinds) {
    MutDoc in(R"({"b":true,"u":7,"s":-3,"t":"文本","r":2.5,"n":null,"a":[1]})");
    struct Case {
        const char* key;
        Varient::Type type;
        // A real, null or array is refused with one record and leaves the value empty; a missing
        // key also leaves it empty, but without a record.
        uint64_t asserts;
    } cases[] = {
        {"b", Varient::kBool, 0}, {"u", Varient::kInt, 0}, {"s", Varient::kInt, 0},
        {"t", Varient::kText, 0}, {"r", Varient::kEmpty, 1}, {"n", Varient::kEmpty, 1},
        {"a", Varient::kEmpty, 1}, {"missing", Varient::kEmpty, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        vxtest::AssertCounter asserts;
        Varient v;
        v.setJValue(in.doc.get(k.key));
        EXPECT_EQ(v.type(), k.type);
        EXPECT_EQ(asserts.delta(), k.asserts);
    }
    Varient s;
    s.setJValue(in.doc.get("s"));
    EXPECT_EQ(s.toInt(), -3);
    Varient t;
    t.setJValue(in.doc.get("t"));
    EXPECT_STREQ(t.toStrUnicode(), L"文本");
}

TEST(Varient, TextBufferIsReusedOrSizedExactly) {
    Varient v;
    const std::string big(31, 'x');
    v.setStrUtf8(big.c_str());
    // 31 characters and the terminator.
    EXPECT_EQ(v.utf8Capacity(), 32u);
    v.setStrUtf8("0123456789", 10);
    EXPECT_EQ(v.utf8Capacity(), 32u);  // kept
    EXPECT_STREQ(v.toStrUnicode(), L"0123456789");
    const std::string forty(40, 'y');
    v.setStrUtf8(forty.c_str(), 40);
    // 40 characters and the terminator do not fit into 32, so the buffer grows to exactly 41, with
    // no spare room.
    EXPECT_EQ(v.utf8Capacity(), 41u);
    EXPECT_EQ(v.wideCapacity(), 0u);  // the wide cache went with the old text
    EXPECT_EQ(std::wstring(v.toStrUnicode()), std::wstring(40, L'y'));
    // Only the given length is taken.
    v.setStrUtf8("abcdef", 3);
    EXPECT_STREQ(v.toStrUnicode(), L"abc");
}

TEST(Varient, TypeChangesAndComparisons) {
    Varient a, b;
    EXPECT_TRUE(a == b);  // both empty
    a.setBool(true);
    EXPECT_FALSE(a == b);
    b.setBool(true);
    EXPECT_TRUE(a == b);

    vxtest::AssertCounter asserts;
    b.setInt(1);  // a bool becomes an integer, with a record
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(b.type(), Varient::kInt);
    // a still holds the bool true and b the integer 1: values of different types are unequal.
    EXPECT_FALSE(a == b);

    Varient s1, s2;
    s1.setStrUtf8("同");
    s2.setStrUtf8("同");
    EXPECT_TRUE(s1 == s2);
    s2.setStrUtf8("异");
    EXPECT_FALSE(s1 == s2);

    // A fresh counter, so the record made by setInt above is not counted again.
    vxtest::AssertCounter wrong;
    EXPECT_EQ(s1.toStrUnicode() != nullptr, true);
    EXPECT_EQ(a.toStrUnicode(), nullptr);  // not text
    EXPECT_EQ(wrong.delta(), 1u);
    s1.clear();
    EXPECT_TRUE(s1.isEmpty());
    // clear() gives the buffer up, unlike a shorter text, which keeps it.
    EXPECT_EQ(s1.utf8Capacity(), 0u);
}

class GlobalTable : public ::testing::Test {
protected:
    // Loads "Global.json" holding the text into a fresh table.
    void load(const std::string& json) {
        vxtest::writeFile(m_dir / "Global.json", json);
        ASSERT_TRUE(m_global.doc().load((m_dir / "Global.json").c_str()));
    }
    // Overwrites the file that load() wrote and returns its new text.
    std::string saved() {
        EXPECT_TRUE(m_global.save(m_dir.str().c_str()));
        return vxtest::readFile(m_dir / "Global.json");
    }

    vxtest::TempDir m_dir;
    JConfigGlobal m_global;
};

TEST_F(GlobalTable, UnchangedValueIsWrittenBack) {
    load(R"({"c4":false})");
    EXPECT_FALSE(m_global.getBool("c4", true));
    EXPECT_EQ(saved(), R"({"c4":false})");
}

TEST_F(GlobalTable, MissingKeyGivesDefaultAndAddsNothing) {
    load(R"({"x":1})");
    EXPECT_TRUE(m_global.getBool("c4", true));
    EXPECT_EQ(saved(), R"({"x":1})");
}

TEST_F(GlobalTable, SetValueIsWrittenAtSave) {
    load(R"({"c4":true,"n":1})");
    // Read first, so the set below has to replace a value that was already looked up.
    EXPECT_TRUE(m_global.getBool("c4", false));
    m_global.setBool("c4", false);
    EXPECT_FALSE(m_global.getBool("c4", true));
    m_global.setInt("c30", -5);  // a key the file did not have
    m_global.setStr("c31", L"名");
    // A changed key keeps its place; new keys follow in the order they were set.
    EXPECT_EQ(saved(), R"({"c4":false,"n":1,"c30":-5,"c31":"名"})");
    // Saved again: the same file.
    EXPECT_EQ(saved(), R"({"c4":false,"n":1,"c30":-5,"c31":"名"})");
}

TEST_F(GlobalTable, RealValueReadsAsDefaultWithARecord) {
    load(R"({"c4":2.5,"i":7})");
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(m_global.getBool("c4", true));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(m_global.getInt("i", 0), 7);
    // The refused 2.5 is kept in the file, not replaced by the default that was returned.
    EXPECT_EQ(saved(), R"({"c4":2.5,"i":7})");
}

TEST_F(GlobalTable, NoDocumentSavesAFreshOne) {
    m_global.setBool("c4", false);
    EXPECT_EQ(saved(), R"({"c4":false})");
}

TEST_F(GlobalTable, ConcurrentReadersInsertEachKeyOnce) {
    load(R"({"k0":0,"k1":1,"k2":2,"k3":3})");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            static const char* keys[] = {"k0", "k1", "k2", "k3"};
            // Key "k3" holds 3, so the index is also the expected value; -1 would mean that a key
            // was not found.
            for (int i = 0; i < 200; ++i) EXPECT_EQ(m_global.getInt(keys[i % 4], -1), i % 4);
        });
    }
    for (auto& t : threads) t.join();
    // A key inserted twice or changed by the racing reads would show in this text.
    EXPECT_EQ(saved(), R"({"k0":0,"k1":1,"k2":2,"k3":3})");
}
