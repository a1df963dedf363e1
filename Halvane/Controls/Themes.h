#pragma once
// The application theme: the toolkit's theme extended with the terminal's own
// colours (rising and falling values, limit prices, order states, trade
// buttons, contract markers, T-quote rows), fonts, style records and two
// images. Read once at start-up from the theme file, or built in; it is then
// the toolkit's current theme too, and the trade views' up, down and neutral
// colours. Built and freed on the UI thread while no window exists; read-only
// in between, from any thread.

#include <memory>
#include <span>

#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Theme/VXUITheme.h"

// A trade button: its record and the second and third fonts it draws the
// price and volume lines with.
struct TradeButtonStyle {
    ButtonStyle button;
    VXFont second, third;
};

// A quote or amount cell: the three value colours and its two fonts.
struct ValueCellStyle : ViewStyle {
    VXColor up, down, neutral;
    VXFont text, numeric;
};

// The order panels' quote boxes: one record shared by every box. A colour of 0
// means none (no fill, no separator lines).
struct QuoteBoxStyle : ViewStyle {
    VXColor label, volume, separator, hover;
    VXFont labelFont, numberFont;
};

// An order panel frame: its fill and the lines between its parts (0: none).
struct PanelStyle {
    VXColor background, line;
};

// The quote sheet: its grid (rows, header, fonts, the marks' small font) and
// the dotted reference level of its trend cells.
struct DlgSheetBlock_Style {
    GridViewStyle grid;
    VXColor trendReference;
};

struct AboutStyle : ViewStyle {
    VXFont title, numeric, text;
};

class MainThemes : public VXUITheme {
public:
    // The built-in theme (setDefault).
    MainThemes();
    // The theme from a theme object; an absent object (or one that is not an
    // object) gives every key its file default.
    explicit MainThemes(const JValue& theme);
    ~MainThemes() override;

    // Builds the theme from the file's first "Themes" element, or built in when
    // the file cannot be used, stores it in the owner slot and makes it the
    // current application theme, the toolkit's current theme and the trade
    // views' colours.
    static void load(std::unique_ptr<MainThemes>& owner, const char* path);
    // Clears the current pointers that name the theme in the slot, then frees it.
    static void release(std::unique_ptr<MainThemes>& owner);

    // The current application theme. Before load (a fault) the built-in theme,
    // with an "assert" record.
    static MainThemes& getInstance();

    // One application colour slot, for code that walks them all.
    struct ColorSlot {
        const char* name;
        VXColor MainThemes::*member;
    };
    static std::span<const ColorSlot> colorSlots();

    // Application colours (red in the lowest byte).
    VXColor secondaryText, frameLine, white;
    VXColor up, upBk, down, downBk, accent, accentBk, downCopy, upCopy;
    VXColor quoteNeutral, majorMarker, minorMarker;
    VXColor limitText, upperLimitBk, lowerLimitBk;
    VXColor payoutText, payoutBk, payoutHot, payoutPressed, payoutStroke;
    VXColor orderRunning, orderPaused, orderStopped, orderCompleted;
    VXColor tRiseBk, tEqualBk, tFallBk;
    VXColor secondaryTabBk, secondaryLine, invertText;

    VXFont numeric12, text18Bold;

    ViewStyle dialogBox;
    ButtonStyle smallButton1, smallButton2, smallButton3;
    LabelStyle captionText;
    TradeButtonStyle buyButton, buyButtonLarge, sellButton, sellButtonLarge, payoutLarge;
    ButtonStyle payoutDown, payoutUp, payoutBox;
    ButtonStyle removeButton1, removeButton2, removeButton2Large;
    ButtonStyle button2Small, button2Large, button3;
    LabelStyle tagUp, tagDown, tagAccent, tagAccentBk;
    ButtonStyle linkText;
    ValueCellStyle valueCell;
    GridViewStyle appGrid1, appGrid2;
    GridViewStyle gridStyle4;  // the plain lists of the trade panels (the instrument list)
    DlgSheetBlock_Style sheetBlock;
    ListViewStyle appList;
    VXColor penColor;
    int32_t penWidth = 1;
    TextStyle text14, text16, text20, text24, text26, text30;
    AboutStyle about;
    QuoteBoxStyle quoteBox;
    PanelStyle tradePanel;
    // The password keyboard: its background and its keys (white, light orange
    // under the mouse, key-text colour while pressed with white text).
    VXColor keyboardBk;
    ButtonStyle keyboardKey;

    std::shared_ptr<VXBitmap> upperLimitImage, lowerLimitImage;

private:
    void build(const JValue* keys);
    void buildAppStyles(const JValue* keys);
    void readButtonFamilies(const JValue* keys);
};

class VXGridViewHeader;

// A grid record of the main theme (the report grids' appGrid1 unless named)
// given to a grid with a header: its list and header styles. Nothing while
// another theme is the current one.
void applyGridTheme(VXGridViewHeader& grid, GridViewStyle MainThemes::*record = &MainThemes::appGrid1);
