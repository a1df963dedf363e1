/*
 * Builds a theme in two stages, first a palette of colours, then the style records derived from
 * it, and holds the pointer to the current theme. Both constructors end in buildStyles: the
 * default one fills the palette from the built-in column of the table, the other resolves each
 * entry from a JSON object. buildStyles calls the make… builders and then adjusts single fields,
 * so families, fonts and palette must be ready before it runs. Constructing a theme does not make
 * it current; setCurrentTheme or VXUIThemes::load does that, and the destructor clears the pointer
 * if it still refers to the dying theme.
 */
#include "VXCtrl/Theme/VXUITheme.h"

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Json/JValue.h"

namespace {

// Not an owner: whoever holds the theme deletes it. It has no lock, so it relies on being used
// from the UI thread alone.
VXUITheme* g_currentTheme = nullptr;

constexpr VXColor rgb(uint8_t r, uint8_t g, uint8_t b) { return VXColor(r, g, b); }

// One palette entry: the key it is read from (null: fixed or a copy), the entry it
// copies (-1: none), and its values in a theme from a file and in the built-in theme.
struct PalRow {
    const char* key;
    // Only followed for a theme from a file. It must be lower than the row's own index, because
    // the palette is filled in one ascending pass and a later entry would still hold its initial
    // value.
    int copyOf;
    VXColor def;
    // Taken as it stands, even for a copy row, so a copy may differ from its source here: entry 18
    // copies entry 7, yet their built-in values are 207 and 221 grey.
    VXColor builtIn;
};

constexpr VXColor kBrandDefault = rgb(237, 96, 57);
constexpr VXColor kBrandBuiltIn = rgb(252, 110, 32);
constexpr VXColor kDark = rgb(54, 54, 54);

// In palette order; a copy takes the entry as already resolved.
const PalRow kPalette[] = {
    {"color-global-brand-primary-nomal", -1, kBrandDefault, kBrandBuiltIn},
    {"color-global-Tab-text-selected", -1, kBrandDefault, kBrandBuiltIn},
    {"color-global-Tab-text-hover", -1, kBrandDefault, kBrandBuiltIn},
    {"color-global-neutral-keyinfo.-normal", -1, kDark, kDark},
    {"color-global-neutral-secondaryinfo.-normal", -1, rgb(99, 107, 119), rgb(99, 107, 119)},
    {"color-global-functional-positive-red", -1, rgb(230, 34, 34), rgb(230, 34, 34)},
    {nullptr, -1, rgb(151, 151, 151), rgb(151, 151, 151)},
    {"color-global-neutral-dividingline-normal", -1, rgb(221, 221, 221), rgb(221, 221, 221)},
    {"color-global-neutral-primarystroke-normal", -1, rgb(192, 192, 192), rgb(221, 221, 221)},
    {nullptr, 8, {}, rgb(221, 221, 221)},
    {"color-global-neutral-Editboxstroke-disable", -1, rgb(221, 221, 221), VXColor()},
    {nullptr, 9, {}, rgb(221, 221, 221)},
    {"color-global-button-linestroke-disable", -1, rgb(192, 192, 192), rgb(166, 166, 166)},
    {"color-global-button-background-disable", -1, rgb(242, 242, 242), rgb(242, 242, 242)},
    {"color-global-button-linestroke-disable", -1, rgb(192, 192, 192), rgb(192, 192, 192)},
    {"color-global-choice-linestroke-normal", -1, rgb(99, 107, 119), rgb(151, 151, 151)},
    {"color-global-choice-linestroke-selected", -1, kBrandDefault, kBrandBuiltIn},
    {"color-global-neutral-Editboxbackground-normal", -1, rgb(255, 255, 255), rgb(255, 255, 255)},
    {nullptr, 7, {}, rgb(207, 207, 207)},
    {nullptr, -1, rgb(232, 232, 232), rgb(232, 232, 232)},
    {"color-global-neutral-modulebackground-normal", -1, rgb(232, 232, 232), rgb(250, 250, 250)},
    {nullptr, 5, {}, rgb(230, 34, 34)},
    {"color-global-button1-text-normal", -1, kDark, kDark},
    {"color-global-choice-text-normal", -1, kDark, kDark},
    {"color-global-choice-text-normal", -1, kDark, kDark},
    {"color-global-table-rowbackground-selected", -1, rgb(255, 235, 224), rgb(255, 235, 224)},
    {"color-global-table-rowbackstroke-selected", -1, rgb(255, 206, 184), rgb(255, 206, 184)},
    {"color-global-table-rowbackground-hover", -1, rgb(255, 235, 224), rgb(255, 235, 224)},
};
// Catches a row added without its enumerator or the reverse, but not a wrong order: rows are
// matched to Pal by position alone, so both lists must be edited at the same place, and copyOf
// indexes behind an inserted row must be shifted.
static_assert(std::size(kPalette) == static_cast<size_t>(Pal::Count));

// Null keys mean the built-in theme and give the default at once, which lets the builders use one
// call for both kinds of theme.
VXColor readColour(const JValue* keys, const char* key, VXColor def) {
    if (!keys) return def;
    return VXColor::fromUInt(keys->getRgba(key, def.toUInt()));
}

std::wstring readFamily(const JValue& keys, const char* key, const wchar_t* def) {
    JValue v = keys.get(key);
    // A value of another type, such as a number, leaves the default family in place instead of
    // being converted.
    if (!v.isStr()) return def;
    return to_wideFromUtf8(keys.getStr(key));
}

}  // namespace

VXUITheme::VXUITheme() {
    // The families need no step here, as their in-class initialisers already hold the built-in
    // names.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = kPalette[i].builtIn;
    textFont = VXFont(textFamily, 14, 400);
    numericFont = VXFont(numericFamily, 14, 400);
    textFont2 = VXFont(textFamily, 14, 400);
    // Comes last because the builders read the palette, and makeListStyle and makeFontPanelStyle
    // also copy the finished numericFont and textFont.
    buildStyles(nullptr);
}

std::unique_ptr<VXUITheme> VXUITheme::loadJson(const JValue& keys) {
    // Uses plain new because the constructor is protected and std::make_unique could not reach it.
    // The caller owns the result, which is not yet current.
    return std::unique_ptr<VXUITheme>(new VXUITheme(keys));
}

VXUITheme::VXUITheme(const JValue& keys) {
    // Families come before the fonts made from them. The JSON object is read only during
    // construction and no pointer to it is stored in the theme.
    textFamily = readFamily(keys, "text-font-family", L"黑体");
    numericFamily = readFamily(keys, "numeric-font-family", L"Arial");
    monoFamily = readFamily(keys, "Monospace-font-family", L"宋体");
    textFont = VXFont(textFamily, 14, 400);
    numericFont = VXFont(numericFamily, 14, 400);
    textFont2 = VXFont(textFamily, 14, 400);
    for (size_t i = 0; i < palette.size(); ++i) {
        const PalRow& row = kPalette[i];
        // A copy wins over a key and takes the value resolved earlier in this loop. Copies can
        // chain: entry 11 copies 9, which copies 8, so a file that sets the primary stroke changes
        // all three.
        if (row.copyOf >= 0) palette[i] = palette[row.copyOf];
        else if (row.key) palette[i] = readColour(&keys, row.key, row.def);
        else palette[i] = row.def;
    }
    buildStyles(&keys);
}

VXUITheme::~VXUITheme() {
    // Destroying a theme that is not current must leave the pointer alone; destroying the current
    // one would otherwise leave it dangling.
    if (g_currentTheme == this) g_currentTheme = nullptr;
}

// ---------------------------------------------------------------------------------------
// Builders

ButtonStyle VXUITheme::makeButtonStyle(const std::wstring& family, int16_t height,
                                       uint16_t weight) const {
    // Fields not set here, among them background, textHot, textPressed and the four frame colours,
    // keep their default value. The button variants in buildStyles start from this record and fill
    // in what they need.
    ButtonStyle s;
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.bkHot = rgb(231, 230, 230);
    s.bkPressed = rgb(221, 221, 221);
    s.bkDisabled = pal(Pal::ButtonBkDisabled);
    s.text = pal(Pal::ButtonText);
    s.textDisabled = pal(Pal::ButtonStrokeDisabled);
    s.indicator = pal(Pal::EditBorder);
    s.indicatorHot = rgb(201, 201, 201);
    s.indicatorPressed = rgb(128, 128, 128);
    s.indicatorDisabled = pal(Pal::ButtonStrokeDisabled);
    s.font = VXFont(family, height, weight);
    return s;
}

ButtonStyle VXUITheme::makeFontStyle(int16_t height) const {
    return makeButtonStyle(textFamily, height, 400);
}

ButtonStyle VXUITheme::makeLinkStyle(const std::wstring& family, int16_t height,
                                     const JValue* keys) const {
    ButtonStyle s = makeButtonStyle(family, height, 400);
    // The keys come in as a parameter because the theme does not store them. With null keys the
    // link takes the default blue.
    s.text = readColour(keys, "color-global-accent-Subtext link-normal", rgb(0, 26, 255));
    return s;
}

LabelStyle VXUITheme::makeLabelStyle(int16_t height, uint16_t weight) const {
    LabelStyle s;
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.text = pal(Pal::SecondaryText);
    s.textDisabled = pal(Pal::ButtonStrokeDisabled);
    // Always the text family; numericLabel replaces the font afterwards for that reason.
    s.font = VXFont(textFamily, height, weight);
    return s;
}

TextStyle VXUITheme::makeTextStyle(const std::wstring& family) const {
    TextStyle s;
    s.background = pal(Pal::EditBk);
    s.border = pal(Pal::EditBorder);
    s.disabledBorder = pal(Pal::EditBorderDisabled);
    s.text = pal(Pal::KeyText);
    s.textDisabled = pal(Pal::ButtonStrokeDisabled);
    s.bkDisabled = pal(Pal::ButtonBkDisabled);
    s.font = VXFont(family, 14, 400);
    return s;
}

EditStyle VXUITheme::makeEditStyle(const std::wstring& family) const {
    TextStyle t = makeTextStyle(family);
    EditStyle s;
    // EditStyle and TextStyle share only the ViewStyle base, so this copies background and the two
    // borders, and the other common fields follow one by one. A field added to both records needs
    // its own line here.
    static_cast<ViewStyle&>(s) = t;
    s.text = t.text;
    s.textDisabled = t.textDisabled;
    s.bkDisabled = t.bkDisabled;
    s.placeholder = rgb(151, 151, 151);
    s.selection = rgb(0, 108, 190);
    s.font = t.font;
    return s;
}

TabStyle VXUITheme::makeTabStyle(const std::wstring& family, int16_t height) const {
    TabStyle s;
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.normalText = pal(Pal::SecondaryText);
    s.hotText = pal(Pal::TabTextHover);
    s.curText = pal(Pal::TabTextSelected);
    s.accentLine = pal(Pal::TabTextSelected);
    s.accentWidth = 2;
    s.font = VXFont(family, height, 400);
    return s;
}

TabStyle VXUITheme::makeTabStripStyle() const {
    // Starts from the page-independent tab record, so text colours for normal and hovered tabs
    // still follow the palette, while the strip's own colours below are fixed in both kinds of
    // theme.
    TabStyle s = makeTabStyle(textFamily, 14);
    s.background = rgb(242, 242, 242);
    s.normalStart = s.background;
    s.separator = rgb(196, 196, 196);
    s.baseLine = rgb(196, 196, 196);
    s.curStart = rgb(255, 249, 244);
    s.curEnd = rgb(252, 212, 180);
    s.curText = rgb(26, 38, 56);
    // Clears the accent line that makeTabStyle set, since a colour of 0 means none.
    s.accentLine = VXColor();
    return s;
}

ListViewStyle VXUITheme::makeListStyle(VXColor background) const {
    ListViewStyle s;
    s.background = background;
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.rowHeight = 28;
    s.selBorder = pal(Pal::RowBorderSelected);
    s.selBackground = pal(Pal::RowBkSelected);
    s.rowHot = pal(Pal::RowBkHover);
    s.accentText = pal(Pal::Brand);
    s.text = pal(Pal::KeyText);
    s.textDisabled = pal(Pal::ButtonStrokeDisabled);
    s.font = VXFont(textFamily, 14, 400);
    // Copied from the member, so it follows the numeric family; the other two fonts are built from
    // the text family.
    s.numericFont = numericFont;
    s.smallFont = VXFont(textFamily, 9, 400);
    return s;
}

HeaderStyle VXUITheme::makeHeaderStyle() const {
    HeaderStyle s;
    s.background = pal(Pal::ModuleBk);
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.c1 = rgb(217, 235, 249);
    s.c2 = pal(Pal::SecondaryText);
    s.c3 = rgb(151, 151, 151);
    s.c4 = rgb(221, 221, 221);
    s.c5 = rgb(221, 221, 221);
    s.font = VXFont(textFamily, 14, 400);
    return s;
}

ScrollStyle VXUITheme::makeScrollStyle() const {
    ScrollStyle s;
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.part = rgb(208, 209, 215);
    s.partHot = rgb(136, 136, 136);
    s.c1 = rgb(134, 137, 153);
    s.c2 = rgb(28, 151, 234);
    s.c3 = rgb(202, 203, 211);
    return s;
}

GridViewStyle VXUITheme::makeGridStyle() const {
    // Positional initialisation: the order must follow the members of GridViewStyle, which are
    // list, header, scroll.
    return {makeListStyle(pal(Pal::ModuleBk)), makeHeaderStyle(), makeScrollStyle()};
}

FontPanelStyle VXUITheme::makeFontPanelStyle() const {
    FontPanelStyle s;
    s.background = pal(Pal::ModuleBk);
    s.border = pal(Pal::PrimaryStroke);
    s.disabledBorder = pal(Pal::DisabledStroke);
    s.font = textFont;
    return s;
}

// ---------------------------------------------------------------------------------------
// Slots

void VXUITheme::buildStyles(const JValue* keys) {
    // The built-in theme is recognised by the null pointer alone. Branches on this flag are for
    // fields where the two kinds differ by more than a key lookup.
    const bool builtIn = keys == nullptr;
    const VXColor stroke = pal(Pal::PrimaryStroke), disabled = pal(Pal::DisabledStroke);
    // With null keys this returns the default, so a call outside a builtIn branch also sets that
    // default in the built-in theme.
    auto key = [&](const char* name, VXColor def) { return readColour(keys, name, def); };

    lightPanel = {pal(Pal::LightPanel), stroke, disabled};
    dialogPanel = {pal(Pal::ModuleBk), stroke, disabled};
    reportPanel = {builtIn ? rgb(229, 229, 229) : pal(Pal::DividingLine), stroke, disabled};

    // Each variant is a full copy of this record, so a change in makeButtonStyle reaches all of
    // them except where a field is overridden below.
    const ButtonStyle base = makeButtonStyle(textFamily, 14, 400);
    button = base;
    whiteButton = base;
    whiteButton.background = rgb(255, 255, 255);
    whiteButton.frame = whiteButton.framePressed = rgb(192, 192, 192);
    plainButton = base;
    plainButton.bkDisabled = VXColor();
    transparentButton = base;
    // The pressed background is kept from the base, so this button is still filled with 221 grey
    // while pressed.
    transparentButton.background = transparentButton.bkHot = transparentButton.bkDisabled = VXColor();
    radio = base;
    // The fallback is the theme's own brand colour: without the key it is (237, 96, 57) in a file
    // theme that sets no brand either, and (252, 110, 32) in the built-in one.
    radio.textPressed = key("color-button-radio-text-active", pal(Pal::Brand));
    // Guarded because the key defaults differ from the base: called for the built-in theme, they
    // would replace its grey hover (231, 230, 230) with (255, 234, 225).
    if (!builtIn) {
        radio.bkHot = key("color-button-radio-hover", rgb(255, 234, 225));
        radio.bkPressed = key("color-button-radio-active", rgb(255, 234, 225));
    }
    radio.frame = key("color-button-radio-frame", rgb(192, 192, 192));
    radio.framePressed = key("color-button-radio-frame-active", pal(Pal::Brand));
    greyFrameButton = base;
    greyFrameButton.frame = greyFrameButton.framePressed = rgb(151, 151, 151);
    redButton = base;
    redButton.bkHot = rgb(255, 135, 129);
    redButton.bkPressed = rgb(255, 95, 87);
    redButton.indicator = rgb(128, 128, 128);
    redButton.indicatorHot = redButton.indicatorPressed = rgb(255, 255, 255);
    primaryButton = base;
    // In the built-in theme this button stays identical to the base, without background or frame.
    if (!builtIn) {
        primaryButton.background = key("color-global-button1-background-normal", rgb(255, 255, 255));
        primaryButton.bkHot = key("color-global-button1-bacground-hover", rgb(255, 246, 240));
        primaryButton.bkPressed = key("color-global-button1-bacground-click", rgb(255, 235, 224));
        primaryButton.text = pal(Pal::ButtonText);
        primaryButton.textHot = key("color-global-button1-text-hover", kBrandDefault);
        primaryButton.textPressed = key("color-global-button1-text-click", kBrandDefault);
        primaryButton.frame = key("color-global-button1-linestroke-normal", rgb(192, 192, 192));
        primaryButton.frameHot = key("color-global-button1-linestroke-hover", rgb(255, 206, 184));
        primaryButton.framePressed = key("color-global-button1-linestroke-click", kBrandDefault);
    }
    tabButton = base;
    tabButton.bkHot = rgb(217, 217, 217);
    tabButton.bkPressed = rgb(201, 201, 201);
    tabButton.indicator = rgb(128, 128, 128);
    statusLink = base;
    statusLink.text = rgb(0, 26, 255);

    textView = makeTextStyle(textFamily);
    // Border already equals the stroke in a file theme, as EditBorder copies PrimaryStroke there.
    // The disabled border does change, from the edit box's colour to DisabledStroke, by default
    // from 221 to 192 grey.
    if (!builtIn) {
        textView.border = stroke;
        textView.disabledBorder = disabled;
    }
    monospaceText = makeTextStyle(monoFamily);
    edit = makeEditStyle(textFamily);
    numericEdit = makeEditStyle(numericFamily);
    // Assigns only the EditStyle part of the record; the two mark colours belong to the derived
    // type and are set separately.
    static_cast<EditStyle&>(numericEditMarks) = makeEditStyle(numericFamily);
    numericEditMarks.mark = rgb(188, 188, 188);
    numericEditMarks.markError = rgb(255, 88, 88);
    // SpinEditStyle has no ViewStyle base and is filled by position: background, border, disabled
    // border, disabled background, then the tab record.
    spinEdit = {pal(Pal::EditBk), pal(Pal::EditBorder), pal(Pal::EditBorderDisabled),
                pal(Pal::ButtonBkDisabled), makeTabStyle(textFamily, 14)};

    pageTabs = makeTabStyle(textFamily, 14);
    if (builtIn) {
        pageTabs.background = pageTabs.normalStart = rgb(232, 232, 232);
        pageTabs.normalFrame = pageTabs.hotFrame = VXColor();
        pageTabs.separator = pageTabs.baseLine = rgb(207, 207, 207);
        pageTabs.hotStart = rgb(255, 255, 255);
        pageTabs.curFrame = rgb(240, 112, 77);
        pageTabs.curStart = rgb(250, 235, 231);
        pageTabs.curText = rgb(240, 112, 77);
        pageTabs.accentLine = rgb(207, 207, 207);
    } else {
        pageTabs.background = pageTabs.normalStart =
            key("color-global-neutral-primaryTabbackground-normal", rgb(232, 232, 232));
        pageTabs.normalFrame = pageTabs.hotFrame =
            key("color-global-neutral-primarystroke-normal", rgb(192, 192, 192));
        pageTabs.separator = pageTabs.baseLine = pal(Pal::DividingLine);
        // Must follow the assignment of background above; a hovered tab then has the same start
        // colour as a normal one and differs by its text.
        pageTabs.hotStart = pageTabs.background;
        pageTabs.hotText = pal(Pal::TabTextHover);
        pageTabs.curStart = key("color-global-table-primaryTabbackground-selected", rgb(255, 235, 224));
        pageTabs.curText = pal(Pal::TabTextSelected);
        pageTabs.accentLine = pal(Pal::DividingLine);
    }
    // Applies to both branches, and the width of 1 replaces the 2 set by makeTabStyle.
    pageTabs.curEnd = VXColor();
    pageTabs.accentWidth = 1;
    tabStrip = makeTabStripStyle();

    defaultView = {VXColor(), stroke, disabled};
    list = makeListStyle(pal(Pal::ModuleBk));
    grid1 = makeGridStyle();
    grid2 = makeGridStyle();
    grid2.list.rowBackground = key("color-global-neutral-rowbackground-normal", rgb(242, 242, 242));
    header = makeHeaderStyle();
    // Overwrites the whole list part of the menu, so it has to come before the adjustments below;
    // placed later, it would bring the row height back to 28.
    static_cast<ListViewStyle&>(menu) = makeListStyle(rgb(255, 255, 255));
    menu.rowHeight = 24;
    menu.rowBackground = VXColor();
    menu.rowHot = pal(Pal::RowBkHover);
    menu.spare2 = VXColor();
    menu.glyph = pal(Pal::KeyText);
    menu.separator = pal(Pal::DividingLine);
    menu.border = pal(Pal::PrimaryStroke);
    menuBar.background = pal(Pal::LightPanel);
    menuBar.curBackground = pal(Pal::RowBkHover);
    menuBar.openBackground = pal(Pal::Brand);
    menuBar.disabledBackground = VXColor();
    menuBar.text = pal(Pal::KeyText);
    menuBar.openText = rgb(255, 255, 255);
    menuBar.disabledText = pal(Pal::Grey);
    menuBar.font = textFont;
    scrollBar = makeScrollStyle();
    // As with the menu, the list part is assigned first. The row hover colour below is fixed, so a
    // file's hover key does not affect this list.
    static_cast<ListViewStyle&>(lightList) = makeListStyle(rgb(248, 248, 248));
    lightList.accent = pal(Pal::Brand);
    lightList.line = pal(Pal::DividingLine);
    lightList.rowHot = rgb(255, 235, 224);
    grid3 = makeGridStyle();
    button2 = base;
    label = makeLabelStyle(14, 400);
    keyLabel = makeLabelStyle(14, 400);
    keyLabel.text = pal(Pal::KeyText);
    numericLabel = makeLabelStyle(14, 400);
    numericLabel.text = pal(Pal::KeyText);
    numericLabel.font = numericFont;
    combo = makeTextStyle(textFamily);
    fontPanel = makeFontPanelStyle();
    lightList2 = makeListStyle(pal(Pal::ModuleBk));
    // Replaces the background just passed to the builder. Selected rows lose their fill but keep
    // the border from RowBorderSelected.
    lightList2.background = rgb(248, 248, 248);
    lightList2.selBackground = VXColor();
    lightList2.rowHot = rgb(255, 235, 224);
    dividerPen = rgb(221, 221, 221);
}

VXUITheme* getCurrentTheme() { return g_currentTheme; }
// Takes no ownership and does not delete the previous theme. Null is accepted and means no current
// theme, after which VXUIThemes::load would build one.
void setCurrentTheme(VXUITheme* theme) { g_currentTheme = theme; }

void VXUIThemes::load(std::unique_ptr<VXUITheme>& holder) {
    // Any current theme counts, including one set by setCurrentTheme; the holder is then left as
    // it was, possibly empty.
    if (g_currentTheme) return;
    if (holder) VX_ASSERT_FAIL();  // a held theme that is not current is replaced
    // A theme already in the holder is destroyed by this assignment. Its destructor leaves the
    // pointer alone, which is null at this point and is set only afterwards.
    holder = std::make_unique<VXUITheme>();
    g_currentTheme = holder.get();
}
