#include "VXUtility/Json/Json.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Include/VXFunctions.h"
#include "Include/VXSecret.h"
#include "VXUtility/Json/JsonNode.h"
#include "VXUtility/Json/ReplaceFile.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

JDoc parseText(const std::string& text) { return JDoc(text.data(), text.size()); }

std::vector<std::string> folderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One JSON literal and what each typed getter makes of it; nullopt means the
// getter refuses: the caller's default and one "assert" record.
struct GetterCase {
    const char* literal;  // nullptr: the member is missing
    std::optional<bool> asBool;
    std::optional<int32_t> asInt;
    std::optional<uint64_t> asUInt;
    std::optional<double> asDouble;
    std::optional<std::string> asStr;
};

const std::vector<GetterCase> kGetterCases = {
    {"true", true, {}, {}, {}, {}},
    {"false", false, {}, {}, {}, {}},
    {"0", {}, 0, 0u, {}, {}},
    {"5", {}, 5, 5u, {}, {}},
    {"-1", {}, -1, {}, {}, {}},
    {"-0", {}, 0, {}, {}, {}},
    {"4294967296", {}, 0, 4294967296u, {}, {}},
    {"4294967297", {}, 1, 4294967297u, {}, {}},
    {"-2147483649", {}, 2147483647, {}, {}, {}},
    {"18446744073709551615", {}, -1, std::numeric_limits<uint64_t>::max(), {}, {}},
    {"5.0", {}, {}, {}, 5.0, {}},
    {"1e3", {}, {}, {}, 1000.0, {}},
    {"-2.5E-1", {}, {}, {}, -0.25, {}},
    {"0.1", {}, {}, {}, 0.1, {}},
    {"\"5\"", {}, {}, {}, {}, std::string("5")},
    {"\"\"", {}, {}, {}, {}, std::string()},
    {"\"\\u4e2d/\\n\"", {}, {}, {}, {}, std::string("中/\n")},
    {"null", {}, {}, {}, {}, {}},
    {"[1]", {}, {}, {}, {}, {}},
    {"{\"v\":1}", {}, {}, {}, {}, {}},
    {nullptr, {}, {}, {}, {}, {}},
};

std::string wrap(const GetterCase& c) {
    return c.literal ? std::string("{\"v\":") + c.literal + "}" : std::string("{\"w\":1}");
}

// Checks one getter call against the expectation.
template <class T, class Call>
void expectGetter(const char* getter, const std::optional<T>& expected, T def, Call call) {
    SCOPED_TRACE(getter);
    vxtest::AssertCounter asserts;
    const T got = call(def);
    if (expected) {
        EXPECT_EQ(got, *expected);
        EXPECT_EQ(asserts.delta(), 0u);
    } else {
        EXPECT_EQ(got, def);
        EXPECT_EQ(asserts.delta(), 1u);
    }
}

}  // namespace

TEST(JsonGetters, ReadOnlyGettersAreExactAboutTypes) {
    for (const auto& c : kGetterCases) {
        SCOPED_TRACE(wrap(c));
        JDoc doc = parseText(wrap(c));
        ASSERT_TRUE(doc.isValid());
        const JValue v = doc["v"];
        expectGetter<bool>("toBool", c.asBool, true, [&](bool d) { return v.toBool(d); });
        expectGetter<bool>("toBool", c.asBool, false, [&](bool d) { return v.toBool(d); });
        expectGetter<int32_t>("toInt", c.asInt, 77, [&](int32_t d) { return v.toInt(d); });
        expectGetter<uint64_t>("toUInt", c.asUInt, 77u, [&](uint64_t d) { return v.toUInt(d); });
        expectGetter<double>("toDouble", c.asDouble, 7.5, [&](double d) { return v.toDouble(d); });
        expectGetter<std::string>("toStr", c.asStr, std::string("dflt"),
                                  [&](const std::string& d) { return std::string(v.toStr(d.c_str())); });
        expectGetter<std::string>("toUtf8", c.asStr, std::string("dflt"),
                                  [&](const std::string& d) { return std::string(v.toUtf8(d)); });
        std::optional<std::wstring> wide;
        if (c.asStr) wide = to_wideFromUtf8(*c.asStr);
        expectGetter<std::wstring>("toStrW", wide, std::wstring(L"默认"),
                                   [&](const std::wstring& d) { return v.toStrW(d); });
    }
}

TEST(JsonGetters, MutableGettersFollowTheSameRules) {
    vxtest::TempDir dir;
    for (const auto& c : kGetterCases) {
        SCOPED_TRACE(wrap(c));
        vxtest::writeFile(dir / "g.json", wrap(c));
        JDocMut doc;
        ASSERT_TRUE(doc.load((dir / "g.json").c_str()));
        const JsonMutBase v = doc.get("v");
        expectGetter<bool>("toBool", c.asBool, true, [&](bool d) { return v.toBool(d); });
        expectGetter<int32_t>("toInt", c.asInt, 77, [&](int32_t d) { return v.toInt(d); });
        expectGetter<uint64_t>("toUInt", c.asUInt, 77u, [&](uint64_t d) { return v.toUInt(d); });
        std::optional<std::wstring> wide;
        if (c.asStr) wide = to_wideFromUtf8(*c.asStr);
        expectGetter<std::wstring>("toStrW", wide, std::wstring(L"d"),
                                   [&](const std::wstring& d) { return v.toStrW(d); });
    }
    // Values built in code keep their kind: a signed integer is not unsigned.
    JDocMut doc;
    doc.create();
    doc.addInt("s", 5);
    doc.addUInt("u", 5);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(doc.get("s").toUInt(9), 9u);
    EXPECT_EQ(doc.get("s").toInt(9), 5);
    EXPECT_EQ(doc.get("u").toUInt(9), 5u);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(JsonGetters, OptionalDoubleTakesNullOrReal) {
    JDoc doc = parseText(R"({"n":null,"r":2.5,"i":2,"s":"x"})");
    vxtest::AssertCounter asserts;
    EXPECT_EQ(doc["n"].toDouble(), std::nullopt);
    EXPECT_EQ(doc["r"].toDouble(), 2.5);
    EXPECT_EQ(asserts.delta(), 0u);
    for (const char* key : {"i", "s", "missing"}) {
        SCOPED_TRACE(key);
        vxtest::AssertCounter one;
        EXPECT_EQ(doc[key].toDouble(), std::nullopt);
        EXPECT_EQ(one.delta(), 1u);
    }
}

TEST(JsonLookups, GetStrTakesFirstStringMemberWithoutRecords) {
    JDoc doc = parseText(R"({"n":5,"s":"first","s":"second","Key":"upper"})");
    vxtest::AssertCounter asserts;
    EXPECT_STREQ(doc.root().getStr("n", "d"), "d");
    EXPECT_STREQ(doc.root().getStr("s", "d"), "first");
    EXPECT_STREQ(doc.root().getStr("key", "d"), "d");  // keys are case-sensitive
    EXPECT_STREQ(doc.root().getStr("Ke", "d"), "d");   // and compared whole
    EXPECT_STREQ(doc["n"].getStr("x", "d"), "d");      // not an object: every key is missing
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(JsonLookups, GetRgbaReadsColoursAndFollowsAliases) {
    const struct {
        const char* json;
        const char* key;
        uint32_t expected;
    } cases[] = {
        {R"j({"c":"rgba(255,0,0,0.5)"})j", "c", 0x7F0000FFu},
        {R"j({"x":"y","y":"rgba(1,2,3,1)"})j", "x", 0xFF030201u},
        {R"({"a":"b","b":"a"})", "a", 0xDEADBEEFu},
        {R"({"a":"a"})", "a", 0xDEADBEEFu},
        {R"({"a":"nothing"})", "a", 0xDEADBEEFu},
        {R"({"c":5})", "c", 0xDEADBEEFu},
        {R"j({"d":"rgba(1,2,3,1)"})j", "c", 0xDEADBEEFu},
        {R"j({"c":"rgba(1,2,3,1e300)"})j", "c", 0xDEADBEEFu},
        {R"j({"c":"rgba(1,2,3,0)"})j", "c", 0x00030201u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JDoc doc = parseText(c.json);
        vxtest::AssertCounter asserts;
        EXPECT_EQ(doc.root().getRgba(c.key, 0xDEADBEEFu), c.expected);
        EXPECT_EQ(asserts.delta(), 0u);
    }
}

TEST(JsonLookups, ArraysAndObjectsIterateInOrderAndRefuseOtherTypes) {
    JDoc doc = parseText(R"({"b":1,"a":[10,"x",true],"b":2,"s":"t"})");
    std::vector<std::string> keys;
    for (auto [key, value] : JObj(doc.root())) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b", "s"}));
    EXPECT_EQ(doc["b"].toInt(0), 1);

    JArr arr = doc["a"].toArr();
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr.get(0).toUInt(0), 10u);
    EXPECT_STREQ(arr[1].toStr(), "x");
    EXPECT_FALSE(arr.get(3).isValid());
    int n = 0;
    for (JValue v : arr) n += v.isValid();
    EXPECT_EQ(n, 3);

    struct Refusal {
        const char* what;
        std::function<int()> run;
        uint64_t records;
    };
    const Refusal refusals[] = {
        {"toArr on a string", [&] { return int(doc["s"].toArr().size()); }, 1},
        {"toArr on a missing value", [&] { return int(doc["zz"].toArr().size()); }, 1},
        {"array iteration of a string",
         [&] { int k = 0; for (JValue v : JArr(doc["s"])) k += v.isValid(); return k; }, 1},
        {"array iteration of an empty view",
         [&] { int k = 0; for (JValue v : JArr(doc["zz"])) k += v.isValid(); return k; }, 0},
        {"object iteration of an array",
         [&] { int k = 0; for (auto m : JObj(doc["a"])) k += m.second.isValid(); return k; }, 1},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        vxtest::AssertCounter asserts;
        EXPECT_EQ(r.run(), 0);
        EXPECT_EQ(asserts.delta(), r.records);
    }
}

TEST(JsonParse, BrokenTextGivesAnEmptyDocumentAndOneRecord) {
    const std::string cases[] = {
        "",
        "{\"a\":1",
        "xyz",
        "{\"a\":1,}",
        "// note\n{}",
        "[NaN]",
        "[Infinity]",
        "{\"a\":1} {}",
        std::string("{\"a\":1}\0{}", 10),
        std::string("[\"a\0b\"]", 7),
        "[\"\xff\"]",
        "\xEF\xBB\xBF{}",
        "{'a':1}",
        std::string(100000, '['),
        std::string(600, '[') + std::string(600, ']'),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        vxtest::AssertCounter asserts;
        JDoc doc = parseText(text);
        EXPECT_FALSE(doc.isValid());
        EXPECT_FALSE(doc["a"].isValid());
        EXPECT_EQ(asserts.delta(), 1u);
    }
    // Nesting within the limit is fine.
    EXPECT_TRUE(parseText(std::string(400, '[') + std::string(400, ']')).isValid());
}

// A member name is held in 24 bits: the longest fits, one byte more is
// refused like any broken text (never cut).
TEST(JsonParse, MemberNamesUpToTheirLimitAndNotOneByteMore) {
    const size_t limit = (size_t(1) << 24) - 1;
    for (const size_t len : {limit, limit + 1}) {
        SCOPED_TRACE(len);
        const std::string name(len, 'k');
        vxtest::AssertCounter asserts;
        JDoc doc = parseText("{\"" + name + "\":7}");
        EXPECT_EQ(doc.isValid(), len == limit);
        if (len == limit) {
            EXPECT_EQ(doc[name].toInt(), 7);
        }
        EXPECT_EQ(asserts.delta(), len == limit ? 0u : 1u);
    }
}

// Repeated member names are stored once; names that share a slot of that
// store, or differ in one byte, stay apart.
TEST(JsonParse, RepeatedMemberNamesKeepEveryValue) {
    std::string text = "[";
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 300; ++k) text += fmt::format("{}{{\"k{}\":{},\"K{}\":{}}}", text.size() > 1 ? "," : "", k, r * 1000 + k, k, -k);
    text += "]";
    JDoc doc = parseText(text);
    ASSERT_TRUE(doc.isValid());
    const JArr rows = doc.root().toArr();
    ASSERT_EQ(rows.size(), 900u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int k = int(i % 300), r = int(i / 300);
        const JValue row = rows.get(i);
        ASSERT_EQ(row[fmt::format("k{}", k)].toInt(), r * 1000 + k) << i;
        ASSERT_EQ(row[fmt::format("K{}", k)].toInt(), -k) << i;
    }
}

// A freed document's memory serves the next one: the next document reads
// only its own values, and one still alive keeps its own.
TEST(JsonParse, DocumentsParsedAfterOthersAreFreedKeepTheirOwnValues) {
    auto rows = [](const char* tag, int n) {
        std::string text = "[";
        for (int i = 0; i < n; ++i) text += fmt::format("{}{{\"{}\":\"{}{}\"}}", i ? "," : "", tag, tag, i);
        return text + "]";
    };
    auto check = [](const JDoc& doc, const char* tag, int n) {
        const JArr arr = doc.root().toArr();
        ASSERT_EQ(arr.size(), size_t(n));
        for (int i = 0; i < n; ++i) ASSERT_EQ(std::string(arr.get(size_t(i))[tag].toStr()), fmt::format("{}{}", tag, i));
    };
    const int n = 20000;  // megabytes: many full-size chunks
    JDoc kept = parseText(rows("k", n));
    { JDoc freed = parseText(rows("a", n)); }
    JDoc next = parseText(rows("b", n));
    check(kept, "k", n);
    check(next, "b", n);

    // Empty containers on memory that held texts: no child is read from the
    // old bytes (a clang build once took them for the first member).
    { JDoc freed = parseText(rows("c", n)); }
    std::string empties = "[";
    for (int i = 0; i < n; ++i) empties += i ? ",{},[]" : "{},[]";
    empties += "]";
    const JDoc reused = parseText(empties);
    const JArr arr = reused.root().toArr();
    ASSERT_EQ(arr.size(), size_t(2 * n));
    for (int i = 0; i < 2 * n; i += 2) {
        ASSERT_EQ(JObj(arr.get(size_t(i))).size(), 0u);
        ASSERT_EQ(arr.get(size_t(i + 1)).toArr().size(), 0u);
    }
    vxjson::Store store;
    const vxjson::ParseOutcome out = vxjson::parse(store, empties.data(), empties.size());
    std::string saved;
    ASSERT_TRUE(vxjson::write(out.root, saved));
    EXPECT_EQ(saved, empties);
}

TEST(JsonParse, LoadOfMissingBrokenAndGoodFiles) {
    vxtest::TempDir dir;
    JDoc doc;
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(doc.load((dir / "missing.json").c_str()));
        EXPECT_EQ(asserts.delta(), 0u);
    }
    vxtest::writeFile(dir / "good.json", R"({"AppName":"交易"})");
    ASSERT_TRUE(doc.load((dir / "good.json").c_str()));
    EXPECT_EQ(doc["AppName"].toStrW(), L"交易");

    vxtest::writeFile(dir / "bad.json", R"({"AppName":"交)");
    for (std::string path : {(dir / "bad.json").string(), dir.str(), std::string()}) {
        SCOPED_TRACE(path);
        JDoc fresh;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(fresh.load(path.c_str()));
        EXPECT_FALSE(fresh.isValid());
        EXPECT_EQ(asserts.delta(), 1u);
    }
    // A failed load leaves the document empty rather than stale.
    EXPECT_FALSE(doc.load((dir / "bad.json").c_str()));
    EXPECT_FALSE(doc["AppName"].isValid());
}

TEST(JsonMutable, LoadSaveKeepsOrderDuplicatesAndNumberKinds) {
    vxtest::TempDir dir;
    const std::string text =
        R"({"b":1,"a":[1,-2,3.5,5.0,18446744073709551615,"x/é\"\\"],"b":{"c":null},"d":true,"e":{}})";
    vxtest::writeFile(dir / "in.json", text);
    JDocMut doc;
    ASSERT_TRUE(doc.load((dir / "in.json").c_str()));
    ASSERT_TRUE(doc.save(dir.str().c_str(), "out.json"));
    EXPECT_EQ(vxtest::readFile(dir / "out.json"), text);
}

TEST(JsonMutable, MissingFileGivesEmptyObjectThatSavesAsBraces) {
    vxtest::TempDir dir;
    JDocMut doc;
    ASSERT_TRUE(doc.load((dir / "none.json").c_str()));
    const std::string sub = (dir / "a" / "b").string();
    ASSERT_TRUE(doc.save(sub.c_str(), "Global.json"));
    EXPECT_EQ(vxtest::readFile(fs::path(sub) / "Global.json"), "{}");
}

TEST(JsonMutable, BuiltDocumentWritesMembersInOrderAndViewsStayValid) {
    JDocMut doc;
    doc.create();
    JObjMut early = doc.addObj("early");
    JArrMut list = doc.addArr("list");
    // Many siblings later, the views taken first still point at their values.
    for (uint32_t i = 0; i < 200; ++i) doc.addUInt("n", i);
    early.addInt("i", -3);
    early.addBool("t", true);
    early.add("w", L"中文");
    early.addStr("s", "a/b");
    static const char kRef[] = "kept";
    early.addStr("r", kRef, JStr::Ref);
    early.addDouble("d", 0.5);
    list.addInt(1);
    list.addInt64(-5000000000);
    list.addUInt(4000000000u);
    list.addDouble(2.0);
    list.addBool(false);
    list.addStr("z");
    list.addStrUnicode(L"宽");
    list.addObj().addUInt("k", 1);
    doc.addObj(std::wstring(L"键")).addUInt("x", 1);

    const JsonText text(doc);
    ASSERT_TRUE(text.isValid());
    const std::string& t = text.text();
    EXPECT_EQ(t.rfind(R"({"early":{"i":-3,"t":true,"w":"中文","s":"a/b","r":"kept","d":0.5},)", 0), 0u) << t;
    EXPECT_NE(t.find(R"("list":[1,-5000000000,4000000000,2.0,false,"z","宽",{"k":1}],"n":0,"n":1,)"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(R"("n":199,"键":{"x":1}})"), std::string::npos) << t;
}

TEST(JsonMutable, SettersRemoveAndLookupsFollowThePart) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "m.json", R"({"k":1,"s":"text","k":2,"o":{},"a":[],"n":5})");
    JDocMut doc;
    ASSERT_TRUE(doc.load((dir / "m.json").c_str()));
    {
        vxtest::AssertCounter asserts;
        doc.setBool("s", true);  // a string becomes a bool, with a record
        EXPECT_EQ(asserts.delta(), 1u);
    }
    vxtest::AssertCounter asserts;
    doc.setUInt("n", 6);
    doc.setDouble("new", 1.5);
    doc.remove("k");
    EXPECT_TRUE(doc.getnObj("o").isObj());
    EXPECT_TRUE(doc.getArr("a").isArr());
    EXPECT_FALSE(doc.getArr("missing").isValid());
    doc.getnObj("added").addUInt("x", 1);
    doc.getOrNewValue("nul");
    EXPECT_TRUE(doc.getOrNewValue("n").isUInt());
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(JsonText(doc).text(),
              R"({"s":true,"o":{},"a":[],"n":6,"new":1.5,"added":{"x":1},"nul":null})");

    vxtest::AssertCounter refusals;
    EXPECT_FALSE(doc.getArr("s").isValid());  // a bool is not an array
    EXPECT_TRUE(doc.getnObj("n").isUInt());    // returned unchanged
    EXPECT_EQ(refusals.delta(), 2u);

    // On an empty view: records on entry, at creation and for the failure.
    JObjMut none;
    vxtest::AssertCounter empty;
    EXPECT_FALSE(none.getOrNewValue("x").isValid());
    EXPECT_EQ(empty.delta(), 3u);
    none.addUInt("x", 1);  // adders on an empty view do nothing silently
    EXPECT_FALSE(none.addObj("x").isValid());
    EXPECT_EQ(empty.delta(), 3u);
    int members = 0;
    for (auto m : none) members += m.second.isValid();
    EXPECT_EQ(members, 0);
    EXPECT_EQ(empty.delta(), 4u);  // iterating a missing mutable object is recorded
}

TEST(JsonMutable, WideTextsAreStoredWholeAndEmptyIsAString) {
    std::wstring longText;
    for (int i = 0; i < 100; ++i) longText += L'中';  // 300 bytes of UTF-8
    JDocMut doc;
    doc.create();
    JArrMut arr = doc.addArr("a");
    arr.addStrUnicode(longText);
    JValueMut v(doc.getOrNewValue("v"));
    v.setStrUnicode(doc, longText);
    JValueMut e(doc.getOrNewValue("e"));
    e.setStrUnicode(doc, L"");
    JValueMut b(doc.getOrNewValue("b"));
    b.setBool(true);
    JValueMut i(doc.getOrNewValue("i"));
    i.setInt(-7);

    EXPECT_EQ(doc.get("v").toStrW(), longText);
    EXPECT_EQ(JsonMutBase(*arr.begin()).toStrW(), longText);
    EXPECT_TRUE(doc.get("e").isStr());
    EXPECT_EQ(doc.get("e").toStrW(L"x"), L"");
    const std::string utf8 = to_utf8String(longText);
    ASSERT_EQ(utf8.size(), 300u);
    EXPECT_EQ(JsonText(doc).text(),
              "{\"a\":[\"" + utf8 + "\"],\"v\":\"" + utf8 + "\",\"e\":\"\",\"b\":true,\"i\":-7}");

    vxtest::AssertCounter asserts;
    JValueMut().setStrUnicode(doc, L"x");
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(JsonDocuments, ReadOnlyCopyOfMutableAndMoveKeepTheirTexts) {
    JDocMut mut;
    mut.create();
    mut.addStr("name", "first");
    JDoc copy;
    copy = mut;
    mut.remove("name");
    mut.addStr("name", "second");
    EXPECT_STREQ(copy["name"].toStr(), "first");

    JDoc moved;
    moved = std::move(copy);
    EXPECT_STREQ(moved["name"].toStr(), "first");
    EXPECT_FALSE(copy.isValid());
}

TEST(JsonSecret, ScrambledSaveReadsBackEqualAndIsNotPlainJson) {
    vxtest::TempDir dir;
    JDocMut doc;
    doc.create();
    JArrMut accs = doc.addArr("accs");
    JObjMut acc = accs.addObj();
    acc.addStr("id", "8001");
    acc.add("nick", L"张三");
    acc.addStr("pwd", "p@ss\"word/");
    acc.addInt("mul", -2);
    acc.addBool("dis", false);
    acc.addDouble("scale", 0.5);
    doc.addObj("sel").addUInt("agk0", 1);
    std::string big;
    for (int i = 0; i < 500; ++i) big += "abc";  // past one 1024-byte piece
    doc.addStr("big", big);

    const std::string folder = (dir / "User" / "8001").string();
    ASSERT_TRUE(doc.saveSecret(folder.c_str()));
    const fs::path file = fs::path(folder) / "Accounts.json";
    const std::string raw = vxtest::readFile(file);
    const JsonText plain(doc);
    ASSERT_EQ(raw.size(), plain.length());
    EXPECT_NE(raw, plain.text());
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(parseText(raw).isValid());
        EXPECT_EQ(asserts.delta(), 1u);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    size_t len = 0;
    auto decoded = VXSecret::load(file.c_str(), len);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded.get(), len), plain.text());

    JDoc readBack;
    {
        JDocSecret secret;
        ASSERT_TRUE(secret.load(file.c_str()));
        readBack = std::move(secret);  // the in-place text moves with the document
    }
    vxtest::AssertCounter asserts;
    const JValue a = readBack["accs"].toArr().get(0);
    EXPECT_STREQ(a["id"].toStr(), "8001");
    EXPECT_EQ(a["nick"].toStrW(), L"张三");
    EXPECT_STREQ(a["pwd"].toStr(), "p@ss\"word/");
    EXPECT_EQ(a["mul"].toInt(0), -2);
    EXPECT_FALSE(a["dis"].toBool(true));
    EXPECT_EQ(a["scale"].toDouble(0), 0.5);
    EXPECT_EQ(readBack["sel"]["agk0"].toUInt(0), 1u);
    EXPECT_EQ(readBack["big"].toUtf8(), big);
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(JsonSecret, ForeignBytesGiveFalseAndARecord) {
    vxtest::TempDir dir;
    std::string random(3000, '\0');
    unsigned x = 12345;
    for (auto& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"plain json", R"({"accs":[{"id":"8001"}]})"},  // never scrambled
        {"random", random},
        {"empty", ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        vxtest::writeFile(dir / "Accounts.json", f.bytes);
        JDocSecret doc;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(doc.load((dir / "Accounts.json").c_str()));
        EXPECT_FALSE(doc.isValid());
        EXPECT_FALSE(doc["accs"].isValid());
        EXPECT_EQ(asserts.delta(), 1u);
    }
    JDocSecret missing;
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(missing.load((dir / "none").c_str()));
    EXPECT_GE(asserts.delta(), 1u);
}

TEST(JsonSave, FailedSaveLeavesTheOldFileIntact) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "Global.json", "OLD");
    vxtest::writeFile(dir / "Accounts.json", "OLDSECRET");
    JDocMut doc;
    doc.create();
    doc.addUInt("c13", 1);
    doc.addDouble("bad", std::nan(""));
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(doc.save(dir.str().c_str(), "Global.json"));
        EXPECT_FALSE(doc.save((dir / "Global.json").c_str()));
        EXPECT_FALSE(doc.saveSecret(dir.str().c_str()));
        EXPECT_FALSE(JsonText(doc).save(dir.str().c_str(), "Global.json"));
        EXPECT_EQ(asserts.delta(), 3u);
    }
    EXPECT_EQ(vxtest::readFile(dir / "Global.json"), "OLD");
    EXPECT_EQ(vxtest::readFile(dir / "Accounts.json"), "OLDSECRET");

    // The disk fills up in the middle of the new text (a file size limit here).
    {
        JDocMut large;
        large.create();
        for (int i = 0; i < 2000; ++i) large.addStr("k", "0123456789012345678901234567890123456789");
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = large.save(dir.str().c_str(), "Global.json");
        const bool savedSecret = large.saveSecret(dir.str().c_str());
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(savedSecret);
        EXPECT_EQ(vxtest::readFile(dir / "Global.json"), "OLD");
        EXPECT_EQ(vxtest::readFile(dir / "Accounts.json"), "OLDSECRET");
    }

    // The target cannot be replaced: a folder stands in its place.
    JDocMut good;
    good.create();
    fs::create_directory(dir / "Layouts.json");
    EXPECT_FALSE(good.save(dir.str().c_str(), "Layouts.json"));
    EXPECT_TRUE(fs::is_directory(dir / "Layouts.json"));
    // No temporary file is left behind.
    EXPECT_EQ(folderEntries(dir.path()),
              (std::vector<std::string>{"Accounts.json", "Global.json", "Layouts.json"}));

    // A good save replaces the file whole and keeps its permissions.
    fs::permissions(dir / "Global.json", fs::perms(0640));
    doc.remove("bad");
    ASSERT_TRUE(doc.save(dir.str().c_str(), "Global.json"));
    EXPECT_EQ(vxtest::readFile(dir / "Global.json"), R"({"c13":1})");
    EXPECT_EQ(fs::status(dir / "Global.json").permissions(), fs::perms(0640));
    ASSERT_TRUE(JsonText(doc).save(dir.str().c_str(), "Text.json"));
    EXPECT_EQ(vxtest::readFile(dir / "Text.json"), R"({"c13":1})");
}

namespace {

// One number text and what it must read as: the exact integer, the nearest
// double (compared bit for bit, so -0 and subnormals count), or a refusal.
struct NumberCase {
    const char* text;
    vxjson::Type type;  // Null: refused
    uint64_t u = 0;
    int64_t i = 0;
    double d = 0;
};

constexpr vxjson::Type kRefused = vxjson::Type::Null;

const NumberCase kNumberCases[] = {
    // Zeros whatever the exponent; the reader used to return arbitrary values.
    {"0e100", vxjson::Type::Real, 0, 0, 0.0},
    {"0.0e308", vxjson::Type::Real, 0, 0, 0.0},
    {"0e-30", vxjson::Type::Real, 0, 0, 0.0},
    {"-0e100", vxjson::Type::Real, 0, 0, -0.0},
    {"0", vxjson::Type::UInt, 0},
    {"-0", vxjson::Type::SInt, 0, 0},
    {"-0.0", vxjson::Type::Real, 0, 0, -0.0},
    // The reader's scanner refuses a positive exponent above 308 before the
    // value is known, even for a zero: a clear error, not a wrong value.
    {"0e400", kRefused},
    // Integers at the edges of 53 and 64 bits stay exact.
    {"9007199254740991", vxjson::Type::UInt, 9007199254740991ull},
    {"9007199254740993", vxjson::Type::UInt, 9007199254740993ull},
    {"-9007199254740993", vxjson::Type::SInt, 0, -9007199254740993ll},
    {"9007199254740993.0", vxjson::Type::Real, 0, 0, 9007199254740992.0},  // ties to even
    {"9223372036854775808", vxjson::Type::UInt, 9223372036854775808ull},
    {"-9223372036854775808", vxjson::Type::SInt, 0, std::numeric_limits<int64_t>::min()},
    {"-9223372036854775809", vxjson::Type::Real, 0, 0, -9223372036854775808.0},
    {"18446744073709551615", vxjson::Type::UInt, 18446744073709551615ull},
    {"18446744073709551616", vxjson::Type::Real, 0, 0, 18446744073709551616.0},
    {"123456789012345678901234567890", vxjson::Type::Real, 0, 0, 123456789012345678901234567890.0},
    // 17 significant digits round to the nearest double.
    {"0.30000000000000004", vxjson::Type::Real, 0, 0, 0.30000000000000004},
    {"0.1", vxjson::Type::Real, 0, 0, 0.1},
    {"1.7976931348623157e308", vxjson::Type::Real, 0, 0, std::numeric_limits<double>::max()},
    {"2.2250738585072014E-308", vxjson::Type::Real, 0, 0, std::numeric_limits<double>::min()},
    // Subnormals, and underflow to zero below half the smallest one.
    {"4.9406564584124654e-324", vxjson::Type::Real, 0, 0, std::numeric_limits<double>::denorm_min()},
    {"2.2250738585072009e-308", vxjson::Type::Real, 0, 0, 2.2250738585072009e-308},
    {"2.4703282292062328e-324", vxjson::Type::Real, 0, 0, std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062327e-324", vxjson::Type::Real, 0, 0, 0.0},
    {"1e-400", vxjson::Type::Real, 0, 0, 0.0},
    {"-1e-400", vxjson::Type::Real, 0, 0, -0.0},
    // Beyond the largest double: refused, never infinity.
    {"1.7976931348623159e308", kRefused},
    {"2e308", kRefused},
    {"-2e308", kRefused},
    {"10000000000000000000e300", kRefused},
    {"4467440685871992543685000000000167073542e308", kRefused},
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectNumber(const NumberCase& c, const vxjson::ParseOutcome& r) {
    if (c.type == kRefused) {
        EXPECT_EQ(r.root, nullptr);
        EXPECT_NE(r.error.find("umber"), std::string::npos) << r.error;  // names the number
        return;
    }
    ASSERT_NE(r.root, nullptr) << r.error;
    const vxjson::Node* n = r.root->first;
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(static_cast<int>(n->type), static_cast<int>(c.type));
    if (c.type == vxjson::Type::UInt) {
        EXPECT_EQ(n->num.u, c.u);
    }
    if (c.type == vxjson::Type::SInt) {
        EXPECT_EQ(n->num.i, c.i);
    }
    if (c.type == vxjson::Type::Real) {
        EXPECT_TRUE(sameBits(n->num.d, c.d)) << n->num.d << " != " << c.d;
    }
}

}  // namespace

TEST(JsonNumbers, EveryTextReadsAsTheExactValueOrIsRefusedInBothModes) {
    for (const NumberCase& c : kNumberCases) {
        const std::string text = std::string("[") + c.text + "]";
        SCOPED_TRACE(c.text);
        {
            SCOPED_TRACE("copying");
            vxjson::Store store;
            expectNumber(c, vxjson::parse(store, text.data(), text.size()));
        }
        {
            SCOPED_TRACE("in place");
            std::string own = text + std::string(vxjson::kInsituSpare, '\0');
            vxjson::Store store;
            expectNumber(c, vxjson::parseInsitu(store, own.data(), text.size()));
        }
    }
}

// A settings file edited by hand must either load and save back, or be refused
// at load with a record and stay as it is; never load and then fail every save.
TEST(JsonMutable, HandEditedValuesThatCannotBeSavedAreRefusedAtLoad) {
    vxtest::TempDir dir;
    const std::string refused[] = {
        R"({"c13":1,"zoom":2e308})",
        R"({"c13":1,"name":"\udc00"})",
        R"({"c13":1,"\udfff":1})",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        vxtest::writeFile(dir / "Global.json", text);
        JDocMut doc;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(doc.load((dir / "Global.json").c_str()));
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(vxtest::readFile(dir / "Global.json"), text);
    }
    // Values a double cannot hold exactly, but that round to one, load and save.
    vxtest::writeFile(dir / "Global.json", R"({"tiny":1e-400,"pair":"\ud83d\ude00","z":0e100})");
    JDocMut doc;
    ASSERT_TRUE(doc.load((dir / "Global.json").c_str()));
    ASSERT_TRUE(doc.save(dir.str().c_str(), "Global.json"));
    EXPECT_EQ(vxtest::readFile(dir / "Global.json"), "{\"tiny\":0.0,\"pair\":\"\xF0\x9F\x98\x80\",\"z\":0.0}");
}

// A damaged file that ends inside a string on the lead byte of a 4-byte UTF-8
// sequence: the in-place reader looks past the end of the text, which must
// stay inside the buffer (the sanitizers of the test build see any overrun).
TEST(JsonParse, AFileEndingOnAUtf8LeadByteIsRefusedWithinItsBuffer) {
    vxtest::TempDir dir;
    for (const char* tail : {"\xF0", "\xE4", "\xC3", "\xF0\x9F"}) {
        const std::string text = std::string("{\"n\":\"0003") + tail;
        vxtest::writeFile(dir / "Global.json", text);
        JDocMut doc;
        EXPECT_FALSE(doc.load((dir / "Global.json").c_str())) << text.size();
        JDoc readOnly;
        EXPECT_FALSE(readOnly.load((dir / "Global.json").c_str())) << text.size();
    }
}

TEST(JsonSave, WriterRefusesTextsThatAreNotUtf8) {
    const std::string_view bad[] = {"\xff", "a\xC3", "\xED\xB0\x80", "\xC0\xAF"};
    for (std::string_view text : bad) {
        JDocMut doc;
        doc.create();
        doc.addStr("k", text);
        EXPECT_FALSE(JsonText(doc).isValid()) << "case of " << text.size() << " bytes";
    }
    JDocMut good;
    good.create();
    good.addStr("k", "\xe4\xba\xa4");
    EXPECT_TRUE(JsonText(good).isValid());
}

// A save killed between creating its temporary file and the rename leaves a
// temporary behind; the next save of that target removes it, and nothing a
// user named, whatever its shape or age: before, every "<target>.<6 letters
// or digits>" older than the process went, the user's copies with them.
TEST(JsonSave, NextSaveRemovesOnlyItsOwnTemporariesLeftByAKilledSave) {
    vxtest::TempDir dir;
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string ended = std::to_string(dead);
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".Global.json.vxsave-" + ended + "-a1B2c3", true},    // a killed save of an ended process
        {"Global.json.backup", false},                          // the user's copies
        {"Accounts.json.backup", false},
        {"Global.json.old123", false},
        {"Global.json.202501", false},
        {"Global.json.a1B2c3", false},                          // the shape of an older temporary
        {".Global.json.vxsave-1-a1B2c3", false},                // its process still runs
        {".Other.json.vxsave-" + ended + "-a1B2c3", false},     // another target's
        {".Global.json.vxsave-" + ended + "-a1B2c", false},     // not quite the shape
        {".Global.json.vxsave-" + ended + "x-a1B2c3", false},
        {".Global.json.vxsave--a1B2c3", false},
    };
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const Case& c : cases) {
        vxtest::writeFile(dir / c.name, "half");
        fs::last_write_time(dir / c.name, hourAgo);
    }
    // A user's folder of that shape stays too.
    fs::create_directory(dir / (".Global.json.vxsave-" + ended + "-Zz9Yy8"));

    JDocMut doc;
    doc.create();
    doc.addUInt("c13", 1);
    ASSERT_TRUE(doc.save(dir.str().c_str(), "Global.json"));
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir / c.name), c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / (".Global.json.vxsave-" + ended + "-Zz9Yy8")));
    EXPECT_EQ(folderEntries(dir.path()).size(), std::size(cases) + 1);  // the target, no temporary of its own
}

// A save really killed between writing its temporary and the rename: the
// target keeps its old text whole, and the next save removes the temporary
// the killed one made, by the name it gave it, beside the user's copies.
TEST(JsonSave, ATemporaryOfASaveKilledBeforeItsRenameGoesWithTheNextSave) {
    vxtest::TempDir dir;
    const fs::path target = dir / "Global.json";
    vxtest::writeFile(target, R"({"c13":0})");
    const char* userFiles[] = {"Global.json.backup", "Global.json.old123", "Global.json.202501"};
    for (const char* name : userFiles) vxtest::writeFile(dir / name, "mine");

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t saver = fork();
    if (saver == 0) {
        ReplaceFile file(target.string());
        const bool written = file.open() && file.write("{\"c13\":", 7);
        const char state = written ? 'w' : 'f';
        (void)!::write(ready[1], &state, 1);
        ::pause();  // killed here, before the rename
        _exit(0);
    }
    ASSERT_GT(saver, 0);
    ::close(ready[1]);
    char state = 0;
    const bool told = ::read(ready[0], &state, 1) == 1;
    ::close(ready[0]);
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    ASSERT_TRUE(told);
    ASSERT_EQ(state, 'w');
    EXPECT_EQ(vxtest::readFile(target), R"({"c13":0})");
    EXPECT_EQ(folderEntries(dir.path()).size(), std::size(userFiles) + 2);  // the temporary is there

    JDocMut doc;
    doc.create();
    doc.addUInt("c13", 1);
    ASSERT_TRUE(doc.save(dir.str().c_str(), "Global.json"));
    EXPECT_EQ(vxtest::readFile(target), R"({"c13":1})");
    std::vector<std::string> expected(std::begin(userFiles), std::end(userFiles));
    expected.push_back("Global.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(dir.path()), expected);
    for (const char* name : userFiles) EXPECT_EQ(vxtest::readFile(dir / name), "mine") << name;
}

namespace {

// Texts holding secrets are written into one buffer of their exact size, so
// no copy of them is left in memory freed on the way; the text is the
// ordinary writer's, byte for byte, whatever it holds.
TEST(JsonWrite, ExactWriterGivesTheSameTextInOneBufferOfItsSize) {
    const std::string big(200000, 'p');
    const std::string cases[] = {
        R"({})",
        R"({"pwd":"Pw-7Kq2","r":1,"acc2":[2,false,1.5,1.0]})",
        R"({"t":"\u0001\"\\\n","u":"口令","e":[],"o":{"a":[[{}]]},"n":-12,"x":1e300})",
        R"({"big":")" + big + R"("})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        vxjson::Store store;
        const vxjson::ParseOutcome parsed = vxjson::parse(store, text.data(), text.size());
        ASSERT_TRUE(parsed.root) << parsed.error;
        std::string plain, exact;
        ASSERT_TRUE(vxjson::write(parsed.root, plain));
        ASSERT_TRUE(vxjson::writeExact(parsed.root, exact));
        EXPECT_EQ(exact, plain);
        if (exact.size() > 15) EXPECT_EQ(exact.capacity(), exact.size());  // beyond the string's own room
    }
    std::string out = "left over";
    EXPECT_FALSE(vxjson::writeExact(nullptr, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
