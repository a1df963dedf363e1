/*
 * Exercises the INI reader on in-memory texts and on one real file. Each test loads a text into a
 * fresh CIni, then compares section names, values and lookups with what that text should give. Odd
 * or broken input is judged by the load's return value and also by how many assert records
 * vxtest::AssertCounter has seen since it was constructed, so the counter must exist before the
 * load it measures.
 */
#include "VXUtility/CIni/CIni.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

std::vector<std::string> valuesOf(const CIni::Section& s) {
    return std::vector<std::string>(s.values.begin(), s.values.end());
}

std::vector<std::string> sectionNames(const CIni& ini) {
    std::vector<std::string> names;
    for (const auto& [name, section] : ini.sections()) names.push_back(name);
    return names;
}

// A missing key comes back from findNode as null, which must not reach std::string, so it is
// turned into a printable marker that EXPECT_EQ can compare.
std::string valueOr(const CIni& ini, const char* section, const char* key) {
    const char* v = ini.findNode(section, key);
    return v ? v : "(none)";
}

}  // namespace

TEST(CIni, BlanksAroundNamesAndKeysAreDropped) {
    CIni ini;
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(ini.loadBuffer("[  Sec A\t]\n   Key One  =  \tvalue with trailing  \n"));
    // Section names lose the blanks around them but keep their spelling, while lookups ignore
    // case.
    EXPECT_EQ(sectionNames(ini), std::vector<std::string>{"Sec A"});
    const CIni::Section& s = ini.findSection("sec a");
    ASSERT_EQ(s.nodes.size(), 1u);
    EXPECT_EQ(s.nodes.begin()->first, "key one");  // stored lower-cased
    // Only the blanks before a value are dropped; the two trailing ones belong to it.
    EXPECT_STREQ(ini.findNode(s, "KEY ONE"), "value with trailing  ");
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(CIni, CommentsLineEndsAndRepeatedSections) {
    const std::string text =
        "  ; leading comment\r\n"
        "[A]\r\n"
        "x=1\r\n"
        "\t; indented comment\r\n"
        "[B]\n"
        "y=2\n"
        "\n"
        "[a]\n"
        "Z=3";  // no newline at the end
    CIni ini;
    ASSERT_TRUE(ini.loadBuffer(text));
    // Three headers give two names: "[a]" reopens "A", and the first spelling stays.
    EXPECT_EQ(sectionNames(ini), (std::vector<std::string>{"A", "B"}));
    // Z=3 stands under the reopened "[a]", so it joins x=1 in the one section.
    EXPECT_EQ(valuesOf(ini.findSection("A")), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(valueOr(ini, "a", "x"), "1");  // no carriage return kept
    EXPECT_EQ(valueOr(ini, "A", "z"), "3");
    EXPECT_EQ(valueOr(ini, "b", "Y"), "2");
    EXPECT_EQ(valueOr(ini, "C", "y"), "(none)");
    EXPECT_EQ(sectionNames(ini).size(), 2u);  // a lookup by name creates nothing

    // The same text with a final newline reads the same.
    CIni withNewline;
    ASSERT_TRUE(withNewline.loadBuffer(text + "\n"));
    EXPECT_EQ(valuesOf(withNewline.findSection("A")), valuesOf(ini.findSection("A")));
}

TEST(CIni, MalformedLinesFailTheParseAndKeepWhatCameBefore) {
    struct Case {
        const char* text;
        std::vector<std::string> valuesOfS;
    };
    const Case cases[] = {
        {"[S]\na=1\n# note\nb=2\n", {"1"}},  // "#" is a key line without "="
        {"[S]\na=1\n[T\nb=2\n", {"1"}},      // section without "]" on its line
        {"[S]\na=1\nplain text", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CIni ini;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(ini.loadBuffer(c.text));
        EXPECT_EQ(asserts.delta(), 1u);
        // The parse stops at the bad line, so b=2 after it must not appear in S.
        EXPECT_EQ(valuesOf(ini.findSection("S")), c.valuesOfS);
    }
}

TEST(CIni, ReportedOddities) {
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        std::vector<std::string> values;
        // Records expected from the load alone; the load itself succeeds in each of these cases.
        uint64_t asserts;
    };
    const Case cases[] = {
        {"a repeated key keeps its first value", "[S]\nk=first\nK=second\nm=3\n", "S",
         {"first", "3"}, 1},
        {"a key before any section goes to the empty section", "k=1\n[S]\nj=2\n", "", {"1"}, 1},
        {"an empty value on the last line", "[S]\nk=", "S", {""}, 1},
        {"an empty value before a newline", "[S]\nk=\n", "S", {""}, 0},
        {"a byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", {"v"}, 0},
        {"an empty text", "", "S", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIni ini;
        vxtest::AssertCounter asserts;
        EXPECT_TRUE(ini.loadBuffer(c.text));
        // Read before findSection, so a record made by the lookup could not be counted here.
        EXPECT_EQ(asserts.delta(), c.asserts);
        // The empty text has no [S], yet findSection must still give a section, one without
        // values.
        EXPECT_EQ(valuesOf(ini.findSection(c.section)), c.values);
    }
}

TEST(CIni, LoadsFilesAndRefusesMissingOnes) {
    vxtest::TempDir dir;
    const auto path = dir / "block.ini";
    vxtest::writeFile(path, "[BLOCK]\r\nName=能源\r\nCount=2\r\n");
    CIni ini;
    ASSERT_TRUE(ini.loadFile(path.string()));
    EXPECT_EQ(valueOr(ini, "block", "name"), "能源");
    // The length counts bytes as stored, carriage returns included: 9 + 13 + 9 = 31, with three
    // UTF-8 bytes for each of the two characters.
    EXPECT_EQ(ini.length(), vxtest::readFile(path).size());

    vxtest::AssertCounter asserts;
    CIni missing;
    EXPECT_FALSE(missing.loadFile((dir / "absent.ini").string()));
    EXPECT_FALSE(missing.loadFile(dir.str()));  // a folder is no file
    // A device opens and reads as empty; it is no file either (an empty file
    // would load as an empty INI).
    EXPECT_FALSE(missing.loadFile("/dev/null"));
    EXPECT_EQ(missing.length(), 0u);
    // Unlike a malformed text, a file that cannot be loaded is refused without a record.
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_TRUE(missing.sections().empty());
}
