/*
 * Builds the application theme and hands it to the toolkit and the trade views. One routine serves
 * both sources: a null keys pointer selects the built-in values, any other pointer the theme
 * object with its file defaults. Construction runs in layers, each reading the one before: the
 * toolkit palette from the base class, the colour slots, the style records made from them, and
 * last the button colours written over those records. load then publishes the finished theme
 * through the global pointer, the toolkit's current theme and the trade colours, and release
 * withdraws the two pointers before it frees the theme.
 */
#include "Halvane/Controls/Themes.h"

#include <array>
#include <iterator>
#include <string>

#include "Include/VXLog.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/Render/VXGDIMgr.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"

namespace {

// Does not own the theme. load points it at the theme in the owner's slot; release and the
// destructor set it back to null.
MainThemes* g_mainTheme = nullptr;

constexpr VXColor rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return VXColor(r, g, b, a); }

// One application colour slot: where a theme from a file reads it (a key, a
// palette entry of the toolkit part, an earlier slot, or nothing: fixed) and
// its values from a file and built in.
struct SlotRow {
    // Name and member pointer in one, so that build can write the slot and colorSlots can hand it
    // out without a second list.
    MainThemes::ColorSlot slot;
    const char* key;
    Pal base;     // Pal::Count: not a copy of the toolkit part
    int copyOf;   // earlier row, or -1
    VXColor def;
    VXColor builtIn;
};

// The enum's count is no palette entry, so it can stand for "no base" in a row.
constexpr Pal kNoPal = Pal::Count;
// The translucent tag backgrounds: a tenth of full opacity, rounded up.
constexpr uint8_t kTenth = 26;

#define VX_SLOT(m) MainThemes::ColorSlot{#m, &MainThemes::m}
// copyOf is a position in this table: 5 is the row of down and 3 the row of up. A row inserted or
// moved above them shifts these numbers, and a copied row must stand before its copy because build
// fills the slots from top to bottom. In a row with a base or a copyOf, the def column is not
// used.
const SlotRow kSlots[] = {
    {VX_SLOT(secondaryText), nullptr, Pal::SecondaryText, -1, rgb(99, 107, 119), rgb(99, 107, 119)},
    {VX_SLOT(frameLine), nullptr, kNoPal, -1, rgb(232, 232, 232), rgb(232, 232, 232)},
    {VX_SLOT(white), nullptr, kNoPal, -1, rgb(255, 255, 255), rgb(255, 255, 255)},
    {VX_SLOT(up), nullptr, Pal::PositiveRed, -1, rgb(230, 34, 34), rgb(230, 34, 34)},
    {VX_SLOT(upBk), nullptr, kNoPal, -1, rgb(255, 87, 51, kTenth), rgb(255, 87, 51, kTenth)},
    {VX_SLOT(down), "color-global-functional-negative-green", kNoPal, -1, rgb(9, 133, 48), rgb(9, 133, 48)},
    {VX_SLOT(downBk), nullptr, kNoPal, -1, rgb(24, 184, 88, kTenth), rgb(24, 184, 88, kTenth)},
    {VX_SLOT(accent), nullptr, kNoPal, -1, rgb(0, 120, 212), rgb(0, 120, 212)},
    {VX_SLOT(accentBk), nullptr, kNoPal, -1, rgb(0, 120, 212, kTenth), rgb(0, 120, 212, kTenth)},
    {VX_SLOT(downCopy), nullptr, kNoPal, 5, {}, rgb(9, 133, 48)},
    {VX_SLOT(upCopy), nullptr, kNoPal, 3, {}, rgb(230, 34, 34)},
    {VX_SLOT(quoteNeutral), nullptr, Pal::KeyText, -1, rgb(54, 54, 54), rgb(187, 125, 10)},
    {VX_SLOT(majorMarker), "clrMajor", kNoPal, -1, rgb(255, 95, 87), rgb(255, 95, 87)},
    {VX_SLOT(minorMarker), "clrMinor", kNoPal, -1, rgb(99, 107, 119), rgb(255, 95, 87)},
    {VX_SLOT(limitText), nullptr, kNoPal, -1, rgb(255, 255, 255), rgb(255, 255, 255)},
    {VX_SLOT(upperLimitBk), nullptr, kNoPal, -1, rgb(255, 95, 87), rgb(255, 95, 87)},
    {VX_SLOT(lowerLimitBk), nullptr, kNoPal, -1, rgb(0, 146, 82), rgb(0, 146, 82)},
    {VX_SLOT(payoutText), "color-global-payoutbutton-text-normal", kNoPal, -1, rgb(0, 120, 212), rgb(24, 133, 217)},
    {VX_SLOT(payoutBk), "color-global-payoutbutton-background-normal", kNoPal, -1, rgb(222, 239, 252),
     rgb(222, 239, 252)},
    {VX_SLOT(payoutHot), "color-global-payoutbutton-bacground-hover", kNoPal, -1, rgb(237, 247, 255),
     rgb(237, 247, 255)},
    {VX_SLOT(payoutPressed), "color-global-payoutbutton-background-click", kNoPal, -1, rgb(213, 228, 240),
     rgb(199, 231, 255)},
    {VX_SLOT(payoutStroke), "color-global-payoutbutton-linestroke-normal", kNoPal, -1, rgb(0, 120, 212),
     rgb(24, 133, 217)},
    {VX_SLOT(orderRunning), nullptr, kNoPal, -1, rgb(0, 120, 212), rgb(0, 120, 212)},
    {VX_SLOT(orderPaused), nullptr, kNoPal, -1, rgb(240, 184, 0), rgb(240, 184, 0)},
    {VX_SLOT(orderStopped), nullptr, kNoPal, -1, rgb(254, 103, 60), rgb(254, 103, 60)},
    {VX_SLOT(orderCompleted), nullptr, kNoPal, -1, rgb(56, 56, 56), rgb(56, 56, 56)},
    // The rise key is written with a blank after "functional-" in the files
    // the terminal ships with; the key without it is not read.
    {VX_SLOT(tRiseBk), "color-global-functional- Tbackground-positive", kNoPal, -1, rgb(245, 230, 228),
     rgb(245, 230, 228)},
    {VX_SLOT(tEqualBk), "color-global-functional-Tbackground-equal", kNoPal, -1, rgb(247, 247, 247),
     rgb(247, 247, 247)},
    {VX_SLOT(tFallBk), "color-global-functional-Tbackground-negative", kNoPal, -1, rgb(223, 240, 225),
     rgb(223, 240, 225)},
    // Built in, these two take the file defaults rather than no colour: a
    // transparent tab background and separator would hide the tabs' shape.
    {VX_SLOT(secondaryTabBk), "color-global-neutral-secondaryTabbackground-normal", kNoPal, -1,
     rgb(239, 239, 239), rgb(239, 239, 239)},
    {VX_SLOT(secondaryLine), "color-global-neutral-secondarydividingline-normal", kNoPal, -1, rgb(221, 221, 221),
     rgb(221, 221, 221)},
    {VX_SLOT(invertText), "color-global-neutral-invert colors.-normal", kNoPal, -1, rgb(255, 255, 255),
     rgb(255, 255, 255)},
};
#undef VX_SLOT

// Null keys means the built-in theme, where def is the whole answer. Otherwise def goes into the
// lookup as its fallback, packed to an integer and unpacked again on return.
VXColor readColour(const JValue* keys, const char* key, VXColor def) {
    if (!keys) return def;
    return VXColor::fromUInt(keys->getRgba(key, def.toUInt()));
}

// A button family: five keyed states fed into every record of the family.
enum FamilyState { Text, Stroke, Background, Hot, Pressed, StateCount };
// Indexed by FamilyState, so the order here must follow the enum. StateCount stands last there and
// sizes this array and the colour arrays of FamilyRow.
const char* const kStateSuffix[StateCount] = {"-text-normal", "-linestroke-normal", "-background-normal",
                                              "-bacground-hover", "-background-click"};

// def is the fallback for each key of a theme object, builtIn the value when there is no object.
// They can differ: the pressed background of the sell family is 216, 240, 225 by default and 190,
// 250, 214 built in.
struct FamilyRow {
    const char* prefix;
    VXColor def[StateCount];
    VXColor builtIn[StateCount];
};

const FamilyRow kBuy = {"buybutton",
                        {rgb(230, 34, 34), rgb(230, 34, 34), rgb(255, 238, 235), rgb(252, 244, 242), rgb(252, 222, 217)},
                        {rgb(230, 34, 34), rgb(230, 34, 34), rgb(255, 238, 235), rgb(252, 244, 242), rgb(252, 222, 217)}};
const FamilyRow kSell = {"salebutton",
                         {rgb(9, 133, 48), rgb(9, 133, 48), rgb(225, 252, 236), rgb(237, 255, 244), rgb(216, 240, 225)},
                         {rgb(9, 133, 48), rgb(9, 133, 48), rgb(225, 252, 236), rgb(237, 255, 244), rgb(190, 250, 214)}};
const FamilyRow kRemove2 = {
    "removebutton2",
    {rgb(127, 85, 201), rgb(127, 85, 201), rgb(235, 230, 245), rgb(245, 242, 250), rgb(219, 211, 235)},
    {rgb(91, 49, 163), rgb(127, 85, 201), rgb(235, 230, 245), rgb(245, 242, 250), rgb(229, 217, 252)}};
const FamilyRow kRemove1 = {
    "removebutton1",
    {rgb(30, 46, 156), rgb(82, 100, 217), rgb(240, 242, 255), rgb(247, 248, 255), rgb(220, 223, 242)},
    {rgb(30, 46, 156), rgb(82, 100, 217), rgb(240, 242, 255), rgb(247, 248, 255), rgb(219, 224, 255)}};

// Resolves the five colours once and then writes the same set into each record, so the normal and
// large forms of a button cannot drift apart. Fonts and other fields of the records stay as they
// were, which is why the records must already have been made.
void feedFamily(const JValue* keys, const FamilyRow& row, std::initializer_list<ButtonStyle*> records) {
    VXColor c[StateCount];
    for (int s = 0; s < StateCount; ++s) {
        if (!keys) {
            c[s] = row.builtIn[s];
            continue;
        }
        // For the buy family and the Text state this gives "color-global-buybutton-text-normal".
        std::string key = std::string("color-global-") + row.prefix + kStateSuffix[s];
        c[s] = readColour(keys, key.c_str(), row.def[s]);
    }
    for (ButtonStyle* b : records) {
        // A family has one text and one stroke colour for its three mouse states; only the
        // background changes under the mouse and while pressed.
        b->text = b->textHot = b->textPressed = c[Text];
        b->frame = b->frameHot = b->framePressed = c[Stroke];
        b->background = c[Background];
        b->bkHot = c[Hot];
        b->bkPressed = c[Pressed];
    }
}

}  // namespace

MainThemes::MainThemes() { build(nullptr); }

// Anything but an object is replaced by an empty value, both for the base class and for the keys.
// The pointer given to build is still not null, so the theme gets the file defaults and not the
// built-in values. The base class is constructed first, so its palette is there when build asks
// for it.
MainThemes::MainThemes(const JValue& theme) : VXUITheme(theme.isObj() ? theme : JValue()) {
    JValue keys = theme.isObj() ? theme : JValue();
    build(&keys);
}

MainThemes::~MainThemes() {
    // The application part goes first; the images are shared with the cache.
    upperLimitImage.reset();
    lowerLimitImage.reset();
    // Cleared only when it names this very theme. Destroying a theme that was never published, or
    // one already replaced, must not withdraw the current one.
    if (g_mainTheme == this) g_mainTheme = nullptr;
}

std::span<const MainThemes::ColorSlot> MainThemes::colorSlots() {
    // Copied from the table on the first call and kept in a static array, so the returned span
    // stays valid after the call. The order is that of the table.
    static const auto list = [] {
        std::array<ColorSlot, std::size(kSlots)> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = kSlots[i].slot;
        return a;
    }();
    return list;
}

// Fills all members in dependency order. For a slot the first case that applies wins: built-in
// value, copy of an earlier slot, toolkit palette entry, key of the theme object, fixed default.
// With a theme object, upCopy therefore follows up, which itself follows the palette's
// PositiveRed; built in, both are 230, 34, 34 from their own rows.
void MainThemes::build(const JValue* keys) {
    for (size_t i = 0; i < std::size(kSlots); ++i) {
        const SlotRow& row = kSlots[i];
        VXColor& c = this->*row.slot.member;
        if (!keys) c = row.builtIn;
        else if (row.copyOf >= 0) c = this->*kSlots[row.copyOf].slot.member;
        else if (row.base != kNoPal) c = pal(row.base);
        else if (row.key) c = readColour(keys, row.key, row.def);
        else c = row.def;
    }
    numeric12 = VXFont(numericFamily, 12, 400);
    text18Bold = VXFont(textFamily, 18, 700);
    // Needs the finished slots: the payout buttons, tags, value cells and small buttons copy their
    // colours at this point, and a slot changed later would not reach them.
    buildAppStyles(keys);
    upperLimitImage = VXGDIMgr::getInstance().getBitmap(L"UpperLimit.png");
    lowerLimitImage = VXGDIMgr::getInstance().getBitmap(L"LowerLimit.png");
    // Has to come after buildAppStyles, which assigns whole records and would overwrite the
    // colours set here.
    readButtonFamilies(keys);
}

// Makes the style records from the slots, the palette and fixed colours. The order inside matters
// where one record is copied from another: sheetBlock takes appGrid1 and the keyboard background
// takes dialogBox. The trade, remove, button2 and button3 records get only their size and weight
// here; readButtonFamilies colours them.
void MainThemes::buildAppStyles(const JValue* keys) {
    (void)keys;
    const VXColor stroke = pal(Pal::PrimaryStroke), disabled = pal(Pal::DisabledStroke);
    dialogBox = {rgb(248, 248, 248), stroke, disabled};

    // Sets backgrounds and text only; the frame colours stay as makeButtonStyle gave them. The
    // text keeps one colour in all three mouse states.
    auto small = [&](VXColor bk, VXColor hot, VXColor pressed, VXColor text) {
        ButtonStyle s = makeButtonStyle(textFamily, 14, 400);
        s.background = bk;
        s.bkHot = hot;
        s.bkPressed = pressed;
        s.text = s.textHot = s.textPressed = text;
        return s;
    };
    smallButton1 = small(rgb(255, 255, 255), rgb(255, 246, 240), rgb(255, 235, 224), pal(Pal::ButtonText));
    smallButton2 = small(pal(Pal::Brand), rgb(255, 135, 96), rgb(216, 80, 42), white);
    smallButton3 = small(rgb(242, 242, 242), rgb(232, 232, 232), rgb(221, 221, 221), secondaryText);

    captionText = makeLabelStyle(16, 400);
    captionText.font = VXFont(textFamily, 16, 400);

    auto trade = [&](int16_t h, uint16_t w, VXFont second, VXFont third) {
        return TradeButtonStyle{makeButtonStyle(textFamily, h, w), std::move(second), std::move(third)};
    };
    // The large forms carry two numeric fonts, 26 and 12 high. The normal ones use only a second
    // font in the text family and leave the third default-constructed.
    buyButton = trade(20, 700, VXFont(textFamily, 24, 700), VXFont());
    buyButtonLarge = trade(22, 700, VXFont(numericFamily, 26, 400), VXFont(numericFamily, 12, 400));
    sellButton = trade(20, 700, VXFont(textFamily, 24, 700), VXFont());
    sellButtonLarge = trade(22, 700, VXFont(numericFamily, 26, 400), VXFont(numericFamily, 12, 400));

    // Payout buttons read the payout slots; two of them write in the value colours.
    auto payout = [&](int16_t h, uint16_t w, VXColor text) {
        // Background, stroke and mouse states are the same for all payout buttons, so size, weight
        // and text colour are the only things a caller chooses.
        ButtonStyle s = makeButtonStyle(textFamily, h, w);
        s.background = payoutBk;
        s.bkHot = payoutHot;
        s.bkPressed = payoutPressed;
        s.text = s.textHot = s.textPressed = text;
        s.frame = s.frameHot = s.framePressed = payoutStroke;
        return s;
    };
    payoutLarge = {payout(20, 700, payoutText), VXFont(numericFamily, 24, 700), VXFont()};
    payoutDown = payout(14, 400, down);
    payoutUp = payout(14, 400, up);
    payoutBox = payout(26, 400, payoutText);

    removeButton1 = makeButtonStyle(textFamily, 14, 400);
    removeButton2 = makeButtonStyle(textFamily, 14, 400);
    removeButton2Large = makeButtonStyle(textFamily, 22, 700);
    button2Small = makeButtonStyle(textFamily, 14, 400);
    button2Large = makeButtonStyle(textFamily, 18, 400);
    button3 = makeButtonStyle(textFamily, 14, 400);

    // Pairs a text colour with its translucent background from the slots, for example up with
    // upBk, whose alpha is 26 of 255.
    auto tag = [&](VXColor text, VXColor bk) {
        LabelStyle s = makeLabelStyle(12, 400);
        s.background = bk;
        s.text = text;
        return s;
    };
    tagUp = tag(up, upBk);
    tagDown = tag(down, downBk);
    tagAccent = tag(accent, accentBk);
    tagAccentBk = tag(VXColor(), accentBk);

    linkText = makeLinkStyle(textFamily, 16, keys);

    valueCell.up = up;
    valueCell.down = down;
    valueCell.neutral = quoteNeutral;
    valueCell.text = VXFont(textFamily, 14, 400);
    valueCell.numeric = VXFont(numericFamily, 14, 400);

    // The selection and accent colours must be set before sheetBlock.grid is assigned below. That
    // assignment copies the record, so a later change to appGrid1 would not show in the quote
    // sheet.
    appGrid1 = makeGridStyle();
    appGrid1.list.selBackground = rgb(250, 235, 231);
    appGrid1.list.accentText = rgb(235, 95, 24);
    appGrid2 = makeGridStyle();
    // The quote sheet looks like the report grids, selection included.
    sheetBlock.grid = appGrid1;
    sheetBlock.trendReference = secondaryText;
    gridStyle4 = makeGridStyle();
    appList = makeListStyle(rgb(248, 248, 248));
    penColor = pal(Pal::DividingLine);
    penWidth = 1;

    // Replaces the font that makeTextStyle chose by one of the wanted height and weight; the other
    // fields keep the toolkit's values.
    auto text = [&](int16_t h, uint16_t w) {
        TextStyle s = makeTextStyle(textFamily);
        s.font = VXFont(textFamily, h, w);
        return s;
    };
    text14 = text(14, 700);
    text16 = text(16, 400);
    text20 = text(20, 400);
    text24 = text(24, 400);
    text26 = text(26, 400);
    text30 = text(30, 700);

    keyboardBk = dialogBox.background;
    keyboardKey = makeButtonStyle(textFamily, 14, 400);
    keyboardKey.background = rgb(255, 255, 255);
    keyboardKey.bkHot = rgb(255, 234, 224);
    // Pressing a key swaps its colours: the background takes the key-text colour and the text
    // turns white, so the label stays readable.
    keyboardKey.bkPressed = pal(Pal::KeyText);
    keyboardKey.text = keyboardKey.textHot = pal(Pal::KeyText);
    keyboardKey.textPressed = rgb(255, 255, 255);
    keyboardKey.frame = keyboardKey.frameHot = keyboardKey.framePressed = stroke;

    // Emptied first, so that fields not named below hold their defaults whatever the record held
    // before.
    quoteBox = {};
    quoteBox.background = rgb(255, 255, 255);
    quoteBox.label = secondaryText;
    quoteBox.volume = pal(Pal::ButtonText);
    quoteBox.separator = pal(Pal::DividingLine);
    quoteBox.hover = rgb(255, 240, 232);
    quoteBox.labelFont = VXFont(textFamily, 14, 400);
    quoteBox.numberFont = VXFont(numericFamily, 14, 400);
    tradePanel = {rgb(255, 255, 255), pal(Pal::DividingLine)};

    about = {};
    about.background = rgb(232, 232, 232);
    about.title = VXFont(textFamily, 20, 700);
    about.numeric = VXFont(numericFamily, 16, 400);
    about.text = VXFont(textFamily, 14, 400);
}

// Writes the colours that can come from keys into records that buildAppStyles has already made.
// With null keys each readColour call returns its fallback, so most lines need no case of their
// own; a case is made only where the built-in colour differs from the file default.
void MainThemes::readButtonFamilies(const JValue* keys) {
    captionText.text = readColour(keys, "clrCaptionText", pal(Pal::SecondaryText));
    feedFamily(keys, kBuy, {&buyButton.button, &buyButtonLarge.button});
    feedFamily(keys, kSell, {&sellButton.button, &sellButtonLarge.button});

    // Kept apart from the families because the two forms differ in kind: a theme object gives
    // coloured text on a light background that stays the same under the mouse, the built-in theme
    // white text on solid blue. The normal frame colour is set in neither branch and stays as
    // makeButtonStyle left it.
    if (keys) {
        button3.text = button3.textHot = button3.textPressed =
            readColour(keys, "color-global-button3-text-normal", rgb(0, 120, 212));
        button3.background = button3.bkHot =
            readColour(keys, "color-global-button3-background-normal", rgb(230, 243, 252));
        button3.frameHot = button3.framePressed =
            readColour(keys, "color-global-button3-line stroke-hover", rgb(0, 120, 212));
        button3.bkPressed = readColour(keys, "color-global-button3-background-click", rgb(213, 228, 240));
    } else {
        button3.background = rgb(0, 120, 212);
        button3.text = button3.textHot = button3.textPressed = rgb(255, 255, 255);
        button3.bkHot = VXColor();
        button3.frameHot = button3.framePressed = rgb(0, 120, 212);
        button3.bkPressed = rgb(213, 228, 240);
    }

    feedFamily(keys, kRemove2, {&removeButton2, &removeButton2Large});
    feedFamily(keys, kRemove1, {&removeButton1});

    // The fallback background is the toolkit's brand colour in both modes, while the mouse states
    // have a fallback for each: without its key the hover colour is 199, 67, 38 with a theme
    // object and 255, 174, 111 built in.
    const VXColor bk2 = readColour(keys, "color-global-button2-background-normal", pal(Pal::Brand));
    const VXColor hot2 = readColour(keys, "color-global-button2-bacground-hover",
                                    keys ? rgb(199, 67, 38) : rgb(255, 174, 111));
    const VXColor pressed2 = readColour(keys, "color-global-button2-text-click",
                                        keys ? rgb(245, 137, 108) : rgb(232, 100, 27));
    const VXColor text2 = readColour(keys, "color-global-button2-text-normal", rgb(255, 255, 255));
    for (ButtonStyle* b : {&button2Small, &button2Large}) {
        b->background = bk2;
        b->bkHot = hot2;
        b->bkPressed = pressed2;
        b->text = b->textHot = b->textPressed = text2;
    }

    // Only the list background of this grid can be themed by key; the rest stays as makeGridStyle
    // made it.
    appGrid2.list.background = readColour(keys, "color-grid2-background", rgb(255, 255, 255));
}

// The fallback is built on the first early call and is not stored in g_mainTheme. Each further
// call before load therefore asserts again, and a theme loaded later takes over at once. It is
// held by a plain pointer and never destroyed, so references to it stay valid until the process
// ends.
MainThemes& MainThemes::getInstance() {
    if (g_mainTheme) return *g_mainTheme;
    VX_ASSERT_FAIL();
    // Painters reached before start-up built the theme still get colours.
    static MainThemes* fallback = new MainThemes();
    return *fallback;
}

void MainThemes::load(std::unique_ptr<MainThemes>& owner, const char* path) {
    // Stays null until a usable element is found. An unreadable file, a "Themes" that is no array
    // and an empty array all end in the built-in theme below; a first element that is no object
    // still counts as found and gives the file defaults.
    std::unique_ptr<MainThemes> theme;
    JDoc doc;
    if (!doc.load(path)) {
        VXLOG_WARN("Can not load theme file: {}", path);
    } else {
        JValue themes = doc["Themes"];
        if (themes.isArr()) {
            JArr list(themes);
            if (list.size() > 0) theme = std::make_unique<MainThemes>(list.get(0));
        }
    }
    if (!theme) theme = std::make_unique<MainThemes>();
    if (owner) {
        VX_ASSERT_FAIL();  // loaded once; a second load replaces the first
        // The old theme goes through release and not through the move below, so that the current
        // pointers no longer name it when it is freed.
        release(owner);
    }
    owner = std::move(theme);
    MainThemes& t = *owner;
    // Both pointers are set only now, when the owner holds a completely built theme.
    g_mainTheme = &t;
    setCurrentTheme(&t);
    setTradeThemeColors({t.up.toUInt(), t.down.toUInt(), t.pal(Pal::KeyText).toUInt()});
    // Read, changed and written back, so that the quote colours not named here keep their values.
    QuoteThemeColors quote = quoteThemeColors();
    quote.limitText = t.limitText.toUInt();
    quote.limitUpBack = t.upperLimitBk.toUInt();
    quote.limitDownBack = t.lowerLimitBk.toUInt();
    setQuoteThemeColors(quote);
}

void MainThemes::release(std::unique_ptr<MainThemes>& owner) {
    if (!owner) return;
    // Compared first, because the slot may hold a theme that is not the current one. Both pointers
    // are cleared before the reset, so neither is left naming freed memory. An empty slot is
    // accepted and changes nothing.
    if (getCurrentTheme() == owner.get()) setCurrentTheme(nullptr);
    if (g_mainTheme == owner.get()) g_mainTheme = nullptr;
    owner.reset();
}

void applyGridTheme(VXGridViewHeader& grid, GridViewStyle MainThemes::*record) {
    // The cast gives null both when there is no current theme and when it is another kind of
    // theme. The grid is handed addresses inside the theme's own record, not of a local copy, so
    // they are good only as long as the theme lives.
    if (auto* theme = dynamic_cast<MainThemes*>(getCurrentTheme())) {
        grid.setListStyle(&(theme->*record).list);
        grid.setHeaderStyle(&(theme->*record).header);
    }
}
