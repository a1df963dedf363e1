/*
 * Tests the trade shortcuts and the default order volumes that Configs keeps under "Trade" in
 * Global.json, and the texts made from a shortcut. The store tests load a Global.json, or none,
 * and compare the getters or the saved JSON: "c1" holds the shortcuts, "c0" the volumes by product
 * code. The two text tests at the end need no file and call the shortcut's functions directly.
 * Assert records are counted over the stretch in which an AssertCounter lives, so where it is made
 * decides what is counted.
 */
#include <cwchar>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeShortKey.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Variety.h"
#include "VXUtility/Json/Json.h"
#include "support/SavedCatalogueServices.h"

using namespace cfgtest;

namespace {

// The zero defaults stand for a shortcut without direction or offset, such as a key that does not
// send an order.
TradeShortKey shortKey(uint16_t code, uint8_t modifiers, uint8_t action, char direction = 0, char offset = 0) {
    TradeShortKey k;
    k.keyCode = code;
    k.modifiers = modifiers;
    k.action = action;
    k.direction = direction;
    k.offsetFlag = offset;
    return k;
}

// The "#" filling tells a call that writes nothing from one that writes an empty text. The element
// past size is a terminator that toText() is not told of, so the result can be read even then:
// size 8 without a key gives eight "#".
std::wstring textOf(const _tagKeyShortcut& key, size_t size = 256) {
    std::vector<wchar_t> buf(size + 1, L'#');
    buf[size] = 0;
    key.toText(buf.data(), size);
    return buf.data();
}

CodeKey key(const char* code) { return CodeInfos::getInstance().getTradeCodeKey(code); }

}  // namespace

class Shortcuts : public ConfigTree {
protected:
    std::unique_ptr<Configs> withGlobal(const std::string& json) {
        // The file must be there before the store is made, as fresh() loads it at once.
        writePlain(user() / "Global.json", json);
        return fresh();
    }
    std::unique_ptr<Configs> fresh() {
        auto c = std::make_unique<Configs>(*m_paths);
        EXPECT_EQ(loadAll(*c), L"");
        return c;
    }
    // Reads the file from disk instead of asking the store, so it shows the state of the last
    // save(); changes made since are not in it.
    std::string savedTrade() {
        JDocMut copy;
        EXPECT_TRUE(copy.load((user() / "Global.json").c_str()));
        return JsonText(copy.getnObj("Trade")).text();
    }
};

TEST_F(Shortcuts, AFreshFileGivesTheThirteenDefaults) {
    auto c = fresh();  // no user "Global.json"
    std::vector<TradeShortKey> defaults;
    buildDefaultTradeShortKeys(defaults);
    // Order counts: the vectors are compared element by element, and the saved text below must
    // begin with 97 and end with 107.
    const std::vector<TradeShortKey> expected = {
        shortKey(97, 0, 1, '0', '0'), shortKey(98, 0, 1, '1', '1'), shortKey(100, 0, 1, '1', '0'),
        shortKey(101, 0, 1, '0', '1'), shortKey(103, 0, 9),  shortKey(104, 0, 11), shortKey(105, 0, 10),
        shortKey(99, 0, 8),            shortKey(102, 0, 7),  shortKey(96, 0, 2),   shortKey(110, 0, 12),
        shortKey(109, 0, 4),           shortKey(107, 0, 3),
    };
    EXPECT_EQ(defaults, expected);
    // The store must hand out the same list that buildDefaultTradeShortKeys() builds, so the two
    // cannot drift apart.
    EXPECT_EQ(c->getTradeShortKeys(), expected);
    EXPECT_TRUE(c->getDefVolumes().empty());

    ASSERT_TRUE(c->save());
    const std::string trade = savedTrade();
    // A shortcut is stored as key code, Ctrl, Shift, Alt, action, direction and offset. The last
    // two go out as character codes: '0' as 48, '1' as 49, unset as 0. Without volumes "c0" is
    // still written, as an empty object.
    EXPECT_NE(trade.find(R"("c0":{},"c1":{"c2":[[97,false,false,false,1,48,48],[98,false,false,false,1,49,49],)"),
              std::string::npos)
        << trade;
    EXPECT_NE(trade.find(R"([107,false,false,false,3,0,0]]})"), std::string::npos) << trade;
}

TEST_F(Shortcuts, ShortcutsAndDefaultVolumesRoundTripThroughGlobalJson) {
    {
        auto c = fresh();
        // Key code 65 occurs twice with different modifiers; both entries must come back, and in
        // this order.
        c->setTradeShortKeys({shortKey(65, TradeShortKey::kCtrl | TradeShortKey::kAlt, 1, '1', '3'),
                              shortKey(112, TradeShortKey::kShift, 13), shortKey(65, 0, 2)});
        c->setDefVolumes({{key("rb"), 5}, {key("m"), 12}, {key("IF"), -1}});
        ASSERT_TRUE(c->save());
    }
    auto c = fresh();
    EXPECT_EQ(c->getTradeShortKeys(),
              (std::vector<TradeShortKey>{shortKey(65, TradeShortKey::kCtrl | TradeShortKey::kAlt, 1, '1', '3'),
                                          shortKey(112, TradeShortKey::kShift, 13), shortKey(65, 0, 2)}));
    // Below 1 is saved as 1: stored unsigned, -1 would come back as some four
    // billion lots (or, cut to 32 bits, as -1 again).
    EXPECT_EQ(c->getDefVolumes(), (Configs::DefVolumes{{key("rb"), 5}, {key("m"), 12}, {key("IF"), 1}}));
    EXPECT_NE(savedTrade().find(R"("IF":1)"), std::string::npos) << savedTrade();
}

TEST_F(Shortcuts, ReadingTheStoredForms) {
    struct Case {
        const char* trade;
        std::vector<TradeShortKey> keys;
        Configs::DefVolumes volumes;
        // Records expected beyond those of a load without faults in "Trade".
        uint64_t asserts;
    };
    std::vector<TradeShortKey> defaults;
    buildDefaultTradeShortKeys(defaults);
    // [65,true] lacks five of its seven fields; each counts as 0 and writes a record, hence 5. An
    // empty "c2" means no shortcuts, a missing one brings the defaults. Repeated shortcuts are
    // kept, but of two equal names in "c0" the first wins: "rb" is 5, not 7. A volume of the wrong
    // type, "5" or 2.5, becomes 1 with a record; a number out of range becomes 1 without one.
    const Case cases[] = {
        {R"({"c0":{},"c1":{"c2":[[65,true]]}})", {shortKey(65, TradeShortKey::kCtrl, 0)}, {}, 5},
        {R"({"c0":{},"c1":{"c2":[]}})", {}, {}, 0},
        {R"({"c0":{},"c1":{}})", defaults, {}, 0},
        {R"({"c1":{"c2":[[66,false,true,false,4,49,52],[66,false,true,false,4,49,52]]}})",
         {shortKey(66, TradeShortKey::kShift, 4, '1', '4'), shortKey(66, TradeShortKey::kShift, 4, '1', '4')},
         {},
         0},
        {R"({"c0":{"rb":5,"rb ":3,"rb":7}})", defaults, {{key("rb"), 5}, {key("rb "), 3}}, 0},
        {R"({"c0":{"rb":"5","m":2.5}})", defaults, {{key("rb"), 1}, {key("m"), 1}}, 2},
        // No order has fewer than 1 lot; 4294967295 is an old file's unsigned -1.
        {R"({"c0":{"rb":-3,"m":0,"IF":4294967295}})", defaults, {{key("rb"), 1}, {key("m"), 1}, {key("IF"), 1}}, 0},
    };
    // The fixture's other files write records of their own.
    uint64_t baseline = 0;
    {
        vxtest::AssertCounter asserts;
        // Nothing in this "Trade" is faulty, so the count is that of an ordinary load. The first
        // case below must then come to this number plus 5.
        withGlobal(R"({"Trade":{"c0":{}}})");
        baseline = asserts.delta();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        // Must be made before the store, as the records are written while the file is loaded.
        vxtest::AssertCounter asserts;
        auto store = withGlobal(std::string(R"({"Trade":)") + c.trade + "}");
        EXPECT_EQ(store->getTradeShortKeys(), c.keys);
        EXPECT_EQ(store->getDefVolumes(), c.volumes);
        EXPECT_EQ(asserts.delta(), baseline + c.asserts);
    }

    // A "c0" of another type leaves the table empty.
    vxtest::AssertCounter asserts;
    auto store = withGlobal(R"({"Trade":{"c0":[1]}})");
    EXPECT_TRUE(store->getDefVolumes().empty());
    EXPECT_GT(asserts.delta(), baseline);
}

TEST_F(Shortcuts, SavingReplacesWholeObjects) {
    // "t1" is touched by neither setter and survives. "c0" and "c1" are written anew, so "old" and
    // "x" inside them go. Merging into the stored "c0" instead would bring a removed volume back
    // at the next load.
    auto c = withGlobal(R"({"Trade":{"t1":false,"c0":{"rb":5,"old":2},"c1":{"c2":[[65]],"x":1}}})");
    c->setDefVolumes({{key("rb"), 6}});
    c->setTradeShortKeys({shortKey(66, 0, 3)});
    ASSERT_TRUE(c->save());
    EXPECT_EQ(savedTrade(), R"({"t1":false,"c0":{"rb":6},"c1":{"c2":[[66,false,false,false,3,0,0]]}})");
}

TEST_F(Shortcuts, DefaultVolumeOfAnInstrument) {
    auto rb = std::make_shared<Variety>(key("rb"), L"螺纹钢", ET_SHFE, CT_FUTURE);
    // Made before the update below, so that what it saves is the hook in place before this test.
    const vxtest::SavedCatalogueServices services(&CatalogueServices::tradeVariety);
    CatalogueServices::update([&](CatalogueServices& s) {
        s.tradeVariety = [rb](std::string_view code) { return code == "rb" ? rb : nullptr; };
    });
    auto c = withGlobal(R"({"Trade":{"c0":{"rb":8}}})");

    // The volume is found through the product, not the instrument: rb2410 has no entry in "c0",
    // but its varietyKey is rb, which gives 8.
    auto record = std::make_shared<CodeInfo>(CIS_STORE);
    record->tradeCodeKey = key("rb2410");
    record->varietyKey = key("rb");
    auto noProduct = std::make_shared<CodeInfo>(CIS_STORE);
    auto otherProduct = std::make_shared<CodeInfo>(CIS_STORE);
    otherProduct->varietyKey = key("hc");
    EXPECT_EQ(c->getDefVolumeFor(record), 8);
    // A lookup that finds nothing gives 1, the smallest order, and not 0 or an error: a product
    // without an entry, no product, a null argument, an empty code.
    EXPECT_EQ(c->getDefVolumeFor(otherProduct), 1);
    EXPECT_EQ(c->getDefVolumeFor(noProduct), 1);
    EXPECT_EQ(c->getDefVolumeFor(nullptr), 1);
    EXPECT_EQ(c->getDefVolume(rb), 8);
    EXPECT_EQ(c->getDefVolume(nullptr), 1);
    EXPECT_EQ(c->getDefVolumeForTradeCode(CodeKey()), 1);
    EXPECT_EQ(c->getDefVolumeForTradeCode(key("!A00000001")), 1);  // a spread
}

TEST(TradeShortKeyText, KeyNames) {
    using K = _tagKeyShortcut;
    struct Case {
        uint16_t code;
        uint8_t modifiers;
        std::wstring text;
    };
    // Modifiers come in the order Ctrl, Shift, Alt. Function keys are named by code - 111: 112
    // gives F1, 135 gives F24. Codes 91 and 164 have no name of their own here, so the text ends
    // with the plus sign of the modifier.
    const Case cases[] = {
        {97, K::kCtrl | K::kShift | K::kAlt, L"Ctrl+Shift+Alt+数字键 1"},
        {112, K::kShift, L"Shift+F1"},
        {135, 0, L"F24"},
        {91, K::kCtrl, L"Ctrl+"},
        {164, K::kAlt, L"Alt+"},
        {65, 0, L"A"},
        {48, K::kAlt, L"Alt+0"},
        {8, 0, L"退格键"},
        {13, 0, L"回车键"},
        {37, 0, L"左箭头"},
        {107, 0, L"数字键 +"},
        {110, 0, L"数字键 ."},
        {220, 0, L"\\"},
        {222, K::kShift, L"Shift+'"},
    };
    for (const Case& c : cases) {
        K k;
        k.keyCode = c.code;
        k.modifiers = c.modifiers;
        EXPECT_EQ(textOf(k), c.text) << c.code;
    }

    K none;
    EXPECT_EQ(textOf(none, 8), L"########");  // no key: the buffer is untouched
    K unknown;
    // Unlike a missing key, a code without a name does write to the buffer: the modifiers appear,
    // and one record is made.
    unknown.keyCode = 250;
    unknown.modifiers = K::kCtrl;
    vxtest::AssertCounter asserts;
    EXPECT_EQ(textOf(unknown), L"Ctrl+");
    EXPECT_EQ(asserts.delta(), 1u);
    K cut;
    cut.keyCode = 97;
    cut.modifiers = K::kCtrl | K::kShift;
    // The size includes the terminator: "Ctrl+Sh" is 7 characters, the zero is the eighth.
    EXPECT_EQ(textOf(cut, 8), L"Ctrl+Sh");  // cut to fit, terminated
}

TEST(TradeShortKeyText, GridCells) {
    wchar_t buf[256];
    const TradeShortKey k = shortKey(98, TradeShortKey::kCtrl, 1, '1', '4');
    EXPECT_STREQ(k.getValue(118, buf), L"平昨");
    EXPECT_STREQ(k.getValue(270, buf), L"卖");
    EXPECT_STREQ(k.getValue(8126, buf), L"发出报单");
    // For this column the text is in buf, and buf is returned. For the others a caller has to use
    // the returned pointer and not rely on buf.
    EXPECT_EQ(k.getValue(8125, buf), buf);
    EXPECT_STREQ(buf, L"Ctrl+数字键 2");

    // An unset direction or offset gives an empty text, not null; null is the answer to an unknown
    // column or a missing buffer, as checked below.
    const TradeShortKey plain = shortKey(104, 0, 11);
    EXPECT_STREQ(plain.getValue(118, buf), L"");
    EXPECT_STREQ(plain.getValue(270, buf), L"");
    EXPECT_STREQ(plain.getValue(8126, buf), L"激活数量");

    // The next five calls write one record each. The two action texts after the count are known
    // ones: even 0 has a text, which is the action a short record such as [65,true] ends up with.
    vxtest::AssertCounter asserts;
    EXPECT_EQ(k.getValue(63, buf), nullptr);
    EXPECT_EQ(k.getValue(118, nullptr), nullptr);
    EXPECT_STREQ(tradeKeyActionText(14), L"未知");
    EXPECT_STREQ(tradeKeyOffsetText('2'), L"");
    EXPECT_STREQ(tradeKeyDirectionText('x'), L"");
    EXPECT_EQ(asserts.delta(), 5u);
    EXPECT_STREQ(tradeKeyActionText(12), L"切换超价(0-4)");
    EXPECT_STREQ(tradeKeyActionText(0), L"无");
}
