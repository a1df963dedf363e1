// Themes from a theme object's keys: colours, references between keys, defaults for
// what is missing or malformed, and where the built-in theme differs.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VXCtrl/Theme/VXUITheme.h"
#include "VXUtility/Json/JDoc.h"

namespace {

// Parses the text and loads a theme from its root. The document is a local that goes when this
// returns, so the theme has to hold its own values, not pointers into the JSON. Invalid text is
// reported with its content, but the expectation is not fatal and the load still goes ahead.
std::unique_ptr<VXUITheme> fromJson(const std::string& text) {
    JDoc doc(text.data(), text.size());
    EXPECT_TRUE(doc.isValid()) << text;
    return VXUITheme::loadJson(doc.root());
}

constexpr VXColor rgb(uint8_t r, uint8_t g, uint8_t b) { return VXColor(r, g, b); }

TEST(ThemeTest, RgbaTextGivesTheColourWithAlphaTruncated) {
    auto t = fromJson(R"J({"color-global-brand-primary-nomal":"rgba(10,20,30,0.5)"})J");
    // 0.5 * 255 is 127.5, which is cut to 127; rounding would give 128.
    EXPECT_EQ(t->pal(Pal::Brand), VXColor(10, 20, 30, 127));
}

// A value that is not a colour is looked up as another key of the same object. "my-orange" is no
// theme entry of its own and still serves as a name. The two Tab keys name each other, so
// following them never reaches a colour, and both take the default.
TEST(ThemeTest, KeysMayNameOtherKeysButACycleFallsBack) {
    auto t = fromJson(R"J({
        "my-orange": "rgba(250,100,0,1)",
        "color-global-brand-primary-nomal": "my-orange",
        "color-global-Tab-text-selected": "color-global-Tab-text-hover",
        "color-global-Tab-text-hover": "color-global-Tab-text-selected",
        "color-global-neutral-keyinfo.-normal": "color-global-neutral-keyinfo.-normal"})J");
    EXPECT_EQ(t->pal(Pal::Brand), rgb(250, 100, 0));
    EXPECT_EQ(t->pal(Pal::TabTextSelected), rgb(237, 96, 57));
    EXPECT_EQ(t->pal(Pal::TabTextHover), rgb(237, 96, 57));
    EXPECT_EQ(t->pal(Pal::KeyText), rgb(54, 54, 54));  // names itself
}

// Each bad value spoils only its own entry: too few components, a number where text belongs, and a
// name that leads nowhere. The one good key in the same object, the numeric font, still loads.
TEST(ThemeTest, MalformedValuesTakeTheDefault) {
    auto t = fromJson(R"J({
        "color-global-brand-primary-nomal": "rgba(1,2)",
        "color-global-neutral-keyinfo.-normal": 7,
        "color-global-neutral-dividingline-normal": "no-such-key",
        "text-font-family": 12,
        "numeric-font-family": "Liberation Mono"})J");
    EXPECT_EQ(t->pal(Pal::Brand), rgb(237, 96, 57));
    EXPECT_EQ(t->pal(Pal::KeyText), rgb(54, 54, 54));
    EXPECT_EQ(t->pal(Pal::DividingLine), rgb(221, 221, 221));
    EXPECT_EQ(t->textFamily, L"黑体");
    EXPECT_EQ(t->numericFamily, L"Liberation Mono");
    // The family name must also reach the fonts built from it, not just the stored string.
    EXPECT_STREQ(t->numericFont.face(), L"Liberation Mono");
    EXPECT_STREQ(t->numericLabel.font.face(), L"Liberation Mono");
}

TEST(ThemeTest, EmptyObjectGivesTheFileDefaultsNotTheBuiltInTheme) {
    auto file = fromJson("{}");
    VXUITheme builtIn;
    // Each row holds the same entry from both themes, each with its own wanted colour. VXColor()
    // as the wanted value means that the built-in theme leaves that entry at the
    // default-constructed colour.
    struct Case {
        const char* what;
        VXColor fromFile, fileWant, builtInGot, builtInWant;
    } cases[] = {
        {"brand", file->pal(Pal::Brand), rgb(237, 96, 57), builtIn.pal(Pal::Brand), rgb(252, 110, 32)},
        {"primary stroke", file->pal(Pal::PrimaryStroke), rgb(192, 192, 192), builtIn.pal(Pal::PrimaryStroke),
         rgb(221, 221, 221)},
        {"edit border disabled", file->pal(Pal::EditBorderDisabled), rgb(221, 221, 221),
         builtIn.pal(Pal::EditBorderDisabled), VXColor()},
        {"module background", file->pal(Pal::ModuleBk), rgb(232, 232, 232), builtIn.pal(Pal::ModuleBk),
         rgb(250, 250, 250)},
        {"light line copies the dividing line", file->pal(Pal::LightLine), rgb(221, 221, 221),
         builtIn.pal(Pal::LightLine), rgb(207, 207, 207)},
        {"report panel", file->reportPanel.background, rgb(221, 221, 221), builtIn.reportPanel.background,
         rgb(229, 229, 229)},
        {"primary button", file->primaryButton.background, rgb(255, 255, 255),
         builtIn.primaryButton.background, VXColor()},
        {"primary button frame", file->primaryButton.frame, rgb(192, 192, 192), builtIn.primaryButton.frame,
         VXColor()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fromFile, c.fileWant) << c.what;
        EXPECT_EQ(c.builtInGot, c.builtInWant) << c.what;
    }
}

// Pairs of entries share one key here, such as ChoiceText and ChoiceText2. If reading a key used
// it up, the second entry of a pair would fall to its default.
TEST(ThemeTest, AKeyReadTwiceGivesTheSameValueBothTimes) {
    auto t = fromJson(R"J({"color-global-choice-text-normal":"rgba(1,2,3,1)",
                          "color-global-button-linestroke-disable":"rgba(4,5,6,1)",
                          "color-global-neutral-primarystroke-normal":"rgba(7,8,9,1)"})J");
    EXPECT_EQ(t->pal(Pal::ChoiceText), rgb(1, 2, 3));
    EXPECT_EQ(t->pal(Pal::ChoiceText2), rgb(1, 2, 3));
    EXPECT_EQ(t->pal(Pal::ButtonStrokeDisabled), rgb(4, 5, 6));
    EXPECT_EQ(t->pal(Pal::DisabledStroke), rgb(4, 5, 6));
    // Copies take the resolved entry.
    EXPECT_EQ(t->pal(Pal::EditBorder), rgb(7, 8, 9));
    // SpareStroke has no key in this object, yet it ends up with the 7, 8, 9 given for the primary
    // stroke.
    EXPECT_EQ(t->pal(Pal::SpareStroke), rgb(7, 8, 9));
}

TEST(ThemeTest, RadioHoverDiffersBetweenFileAndBuiltInTheme) {
    auto file = fromJson("{}");
    VXUITheme builtIn;
    // No radio key is given, so this is the loader's own default; the keyed theme below shows that
    // the key overrides it.
    EXPECT_EQ(file->radio.bkHot, rgb(255, 234, 225));
    EXPECT_EQ(builtIn.radio.bkHot, rgb(231, 230, 230));
    EXPECT_EQ(builtIn.radio.textPressed, builtIn.pal(Pal::Brand));
    EXPECT_EQ(builtIn.radio.frame, rgb(192, 192, 192));
    auto keyed = fromJson(R"J({"color-button-radio-hover":"rgba(1,1,1,1)"})J");
    EXPECT_EQ(keyed->radio.bkHot, rgb(1, 1, 1));
}

TEST(ThemeTest, LoadInstallsTheBuiltInThemeOnlyWhenNoneIsCurrent) {
    // Receives the built-in theme if load makes one; it stays null while another theme is current.
    std::unique_ptr<VXUITheme> holder;
    auto mine = fromJson("{}");
    // Only a raw pointer is handed over: `mine` keeps ownership, and its reset below destroys the
    // theme.
    setCurrentTheme(mine.get());
    VXUIThemes::load(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(getCurrentTheme(), mine.get());
    mine.reset();  // a theme that goes clears the current pointer
    EXPECT_EQ(getCurrentTheme(), nullptr);
    VXUIThemes::load(holder);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(getCurrentTheme(), holder.get());
    // Destroying the installed theme clears the current pointer as well, so none is left set when
    // the test ends.
    holder.reset();
}

}  // namespace
