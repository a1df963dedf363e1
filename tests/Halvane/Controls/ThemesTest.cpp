// The application theme from theme files: each file is loaded as at start-up and
// every slot dumped as JSON, against the file-default or built-in dump (files under
// themes/) with the slots the case changes.

#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Halvane/Controls/Themes.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "support/TestSupport.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"

namespace {

using Dump = std::map<std::string, std::string>;

// Alpha is written from 0 to 255, as in the expected dumps, while theme files give it from 0 to 1.
std::string rgba(VXColor c) { return fmt::format("rgba({},{},{},{})", c.r, c.g, c.b, c.a); }
std::string font(const VXFont& f) {
    return fmt::format("{} {}/{}", to_utf8String(f.face()), f.height(), f.weight());
}

void dumpButton(Dump& d, const std::string& name, const ButtonStyle& b) {
    d[name + ".text"] = rgba(b.text);
    d[name + ".frame"] = rgba(b.frame);
    d[name + ".background"] = rgba(b.background);
    d[name + ".bkHot"] = rgba(b.bkHot);
    d[name + ".bkPressed"] = rgba(b.bkPressed);
    d[name + ".font"] = font(b.font);
}

// Flattens a theme into named strings. The colour slots come from the theme's own table, so a new
// entry there shows up by itself; the other members are listed by hand. The whole map is compared,
// so a name added here must also be added to both expected dumps.
Dump dump(const MainThemes& t) {
    Dump d;
    for (const MainThemes::ColorSlot& s : MainThemes::colorSlots()) d[s.name] = rgba(t.*s.member);
    d["numeric12"] = font(t.numeric12);
    d["text18Bold"] = font(t.text18Bold);
    d["captionText.text"] = rgba(t.captionText.text);
    dumpButton(d, "buyButton", t.buyButton.button);
    dumpButton(d, "buyButtonLarge", t.buyButtonLarge.button);
    dumpButton(d, "sellButton", t.sellButton.button);
    dumpButton(d, "sellButtonLarge", t.sellButtonLarge.button);
    dumpButton(d, "removeButton1", t.removeButton1);
    dumpButton(d, "removeButton2", t.removeButton2);
    dumpButton(d, "removeButton2Large", t.removeButton2Large);
    dumpButton(d, "button2Small", t.button2Small);
    dumpButton(d, "button2Large", t.button2Large);
    dumpButton(d, "button3", t.button3);
    dumpButton(d, "payoutLarge", t.payoutLarge.button);
    // Two colours share one entry, so a case that changes one of them has to spell out both.
    d["tagUp"] = rgba(t.tagUp.text) + " on " + rgba(t.tagUp.background);
    d["tagDown"] = rgba(t.tagDown.text) + " on " + rgba(t.tagDown.background);
    d["valueCell"] = rgba(t.valueCell.up) + " " + rgba(t.valueCell.down) + " " + rgba(t.valueCell.neutral);
    d["appGrid2.background"] = rgba(t.appGrid2.list.background);
    d["dialogBox.background"] = rgba(t.dialogBox.background);
    d["toolkit.brand"] = rgba(t.pal(Pal::Brand));
    d["toolkit.keyText"] = rgba(t.pal(Pal::KeyText));
    return d;
}

Dump readExpected(const std::string& name) {
    std::string text = vxtest::readFile(std::string(VX_THEME_EXPECTED_DIR) + "/" + name + ".json");
    JDoc doc(text.data(), text.size());
    Dump d;
    // Not an ASSERT, which needs a function returning void; a bad file is reported here and the
    // comparison then fails too.
    EXPECT_TRUE(doc.isValid()) << name;
    for (const auto& [key, value] : JObj(doc.root())) d[std::string(key)] = value.toStr();
    return d;
}

// The map is sorted by name, so equal dumps give equal text and a failed comparison shows the
// lines that differ. Values are written without escaping.
std::string toJson(const Dump& d) {
    std::string out = "{\n";
    for (auto it = d.begin(); it != d.end(); ++it)
        out += fmt::format("  \"{}\": \"{}\"{}\n", it->first, it->second, std::next(it) == d.end() ? "" : ",");
    return out + "}\n";
}

// One file content and the dump it must give: the base dump with the entries of changed laid over
// it. An entry can replace or add a slot but not take one away.
struct ThemeCase {
    const char* what;
    std::optional<std::string> file;  // none: no file at all
    const char* base;                 // expected dump the case starts from
    Dump changed;                     // slots that differ from it
    size_t loadRecords = 0;           // "Can not load theme file" records
};

class ThemesTest : public ::testing::Test {
protected:
    // Loading also hands colours to the trade and quote views, which keep them outside the theme.
    // They are put back to their defaults here so that the next test does not inherit them.
    void TearDown() override {
        MainThemes::release(owner);
        setTradeThemeColors(TradeThemeColors{});
        setQuoteThemeColors(QuoteThemeColors{});
    }
    std::unique_ptr<MainThemes> owner;
    vxtest::TempDir dir;
};

TEST_F(ThemesTest, EachFileGivesItsSlots) {
    const std::string red = "rgba(200,10,20,255)";
    // The base tells how far loading got. Without a first element in a Themes array the built-in
    // theme stays; with one, even a number, each key that is missing or unusable takes its file
    // default. Only an absent or broken file leaves a log record, while valid JSON of the wrong
    // shape is silent. Alpha is scaled by 255 and cut: 0.5 gives 127.5, so 127. Two keys that name
    // each other both end at their defaults.
    const ThemeCase cases[] = {
        {"no file", std::nullopt, "built-in", {}, 1},
        {"truncated file", R"J({"Themes":[{"clrMajor":"rgba(1,2,3,1)")J", "built-in", {}, 1},
        {"no Themes member", R"J({"Other":[]})J", "built-in", {}},
        {"Themes not an array", R"J({"Themes":{"clrMajor":"rgba(1,2,3,1)"}})J", "built-in", {}},
        {"Themes empty", R"J({"Themes":[]})J", "built-in", {}},
        {"first element a number", R"J({"Themes":[7,{"clrMajor":"rgba(1,2,3,1)"}]})J", "file-defaults", {}},
        {"empty object", R"J({"Themes":[{}]})J", "file-defaults", {}},
        {"only the first element is read",
         R"J({"Themes":[{"clrMajor":"rgba(200,10,20,1)"},{"clrMinor":"rgba(1,2,3,1)"}]})J",
         "file-defaults",
         {{"majorMarker", red}}},
        {"clrMinor names clrMajor", R"J({"Themes":[{"clrMajor":"rgba(200,10,20,1)","clrMinor":"clrMajor"}]})J",
         "file-defaults",
         {{"majorMarker", red}, {"minorMarker", red}}},
        {"clrMinor names a missing clrMajor: its own default", R"J({"Themes":[{"clrMinor":"clrMajor"}]})J",
         "file-defaults", {}},
        {"two keys naming each other", R"J({"Themes":[{"clrMajor":"clrMinor","clrMinor":"clrMajor"}]})J",
         "file-defaults", {}},
        {"alpha 0.5 is 127", R"J({"Themes":[{"color-global-functional-negative-green":"rgba(1,2,3,0.5)"}]})J",
         "file-defaults",
         {{"down", "rgba(1,2,3,127)"}, {"downCopy", "rgba(1,2,3,127)"}, {"tagDown", "rgba(1,2,3,127) on rgba(24,184,88,26)"},
          {"valueCell", "rgba(230,34,34,255) rgba(1,2,3,127) rgba(54,54,54,255)"}}},
        {"T-quote rise key with its blank", R"J({"Themes":[{"color-global-functional- Tbackground-positive":"rgba(1,2,3,1)"}]})J",
         "file-defaults",
         {{"tRiseBk", "rgba(1,2,3,255)"}}},
        {"T-quote rise key without the blank is ignored",
         R"J({"Themes":[{"color-global-functional-Tbackground-positive":"rgba(1,2,3,1)"}]})J", "file-defaults", {}},
        {"wrong value types take their defaults",
         R"J({"Themes":[{"clrMajor":12,"clrMinor":null,"text-font-family":[1],"color-global-buybutton-text-normal":{}}]})J",
         "file-defaults", {}},
        {"base colours feed the copies and the families",
         R"J({"Themes":[{"color-global-functional-positive-red":"rgba(200,10,20,1)","color-global-buybutton-background-click":"rgba(1,2,3,1)","color-global-neutral-keyinfo.-normal":"rgba(4,5,6,1)"}]})J",
         "file-defaults",
         {{"up", red}, {"upCopy", red}, {"tagUp", red + " on rgba(255,87,51,26)"},
          {"quoteNeutral", "rgba(4,5,6,255)"}, {"toolkit.keyText", "rgba(4,5,6,255)"},
          {"valueCell", red + " rgba(9,133,48,255) rgba(4,5,6,255)"},
          {"buyButton.bkPressed", "rgba(1,2,3,255)"}, {"buyButtonLarge.bkPressed", "rgba(1,2,3,255)"}}},
    };
    for (const ThemeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "Themes.json";
        // The path is the same for each case, so the file of the case before must go or "no file"
        // would depend on its place in the table.
        std::filesystem::remove(path);
        if (c.file) vxtest::writeFile(path, *c.file);
        // Made anew for each case and before the load, so the count below covers this load alone.
        vxtest::LogCapture log;
        // Owner is still empty in the first round, so release has to accept that; later it holds
        // the theme of the case before.
        MainThemes::release(owner);
        MainThemes::load(owner, path.c_str());
        // A theme is expected even when the file is missing or broken. Stopping here matters, as
        // the lines below dereference owner.
        ASSERT_TRUE(owner);
        EXPECT_EQ(log.count("Can not load theme file: " + path), c.loadRecords);

        Dump want = readExpected(c.base);
        // Replaces the entry of the same name. For "clrMinor names clrMajor" both marker entries
        // become red and the rest stays as in the file defaults.
        for (const auto& [k, v] : c.changed) want[k] = v;
        const Dump got = dump(*owner);
        EXPECT_EQ(toJson(got), toJson(want));

        // The loaded theme is current everywhere, and the trade views paint with it.
        EXPECT_EQ(&MainThemes::getInstance(), owner.get());
        EXPECT_EQ(getCurrentTheme(), owner.get());
        // The trade views hold plain numbers instead of theme colours, hence the toUInt calls.
        // Their neutral colour comes from the toolkit palette's KeyText, which the last case of
        // the table changes.
        const TradeThemeColors trade = tradeThemeColors();
        EXPECT_EQ(trade.up, owner->up.toUInt());
        EXPECT_EQ(trade.down, owner->down.toUInt());
        EXPECT_EQ(trade.neutral, owner->pal(Pal::KeyText).toUInt());
        EXPECT_EQ(quoteThemeColors().limitUpBack, owner->upperLimitBk.toUInt());
    }
}

// The shipped demo file holds the file defaults: it loads to the same theme as an
// empty theme object.
TEST_F(ThemesTest, DemoFileHoldsTheFileDefaults) {
    // Same dump as the "empty object" case, so changing a default in the code means changing the
    // demo file and the expected dump with it.
    MainThemes::load(owner, VX_DEMO_CFG_DIR "/Themes.json");
    EXPECT_EQ(toJson(dump(*owner)), toJson(readExpected("file-defaults")));
}

TEST_F(ThemesTest, ReleaseClearsBothCurrentPointers) {
    // The missing file still yields a theme, so there is something to release.
    MainThemes::load(owner, (dir / "missing.json").c_str());
    MainThemes::release(owner);
    EXPECT_FALSE(owner);
    EXPECT_EQ(getCurrentTheme(), nullptr);
    // Starts counting before the call below, which must assert exactly once and still return a
    // usable theme, although no theme is current. TearDown then releases the empty owner a second
    // time.
    vxtest::AssertCounter asserts;
    MainThemes& fallback = MainThemes::getInstance();  // a painter before start-up
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(fallback.quoteNeutral, VXColor(187, 125, 10));
}

}  // namespace
