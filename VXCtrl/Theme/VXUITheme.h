#pragma once
// The current theme: the one record whose style records every view points at. Views
// hold no colours of their own. A theme is a palette of 28 colours and three font
// families (from the theme file's keys, or built-in), style records derived from them by
// the make… builders, and the divider pen. It is built on the UI thread at start-up and
// must outlive every view: views keep plain pointers into it.

#include <array>
#include <memory>
#include <string>

#include "VXCtrl/Theme/StyleRecords.h"

class JValue;

// Palette entries by role.
enum class Pal : int {
    Brand, TabTextSelected, TabTextHover, KeyText, SecondaryText, PositiveRed, Grey,
    DividingLine, PrimaryStroke, EditBorder, EditBorderDisabled, SpareStroke,
    ButtonStrokeDisabled, ButtonBkDisabled, DisabledStroke, ChoiceStroke,
    ChoiceStrokeSelected, EditBk, LightLine, LightPanel, ModuleBk, Red, ButtonText,
    ChoiceText, ChoiceText2, RowBkSelected, RowBorderSelected, RowBkHover, Count
};

class VXUITheme {
public:
    // The built-in theme.
    VXUITheme();
    virtual ~VXUITheme();
    VXUITheme(const VXUITheme&) = delete;
    VXUITheme& operator=(const VXUITheme&) = delete;

    // A theme from the keys at the top level of the object: a missing or malformed key
    // takes the default; a key may name another key (a cycle gives the default).
    static std::unique_ptr<VXUITheme> loadJson(const JValue& theme);

    VXColor pal(Pal p) const { return palette[static_cast<int>(p)]; }

    // Builders: one record from the palette and the families.
    ButtonStyle makeButtonStyle(const std::wstring& family, int16_t height, uint16_t weight) const;
    ButtonStyle makeFontStyle(int16_t height) const;
    ButtonStyle makeLinkStyle(const std::wstring& family, int16_t height, const JValue* keys) const;
    LabelStyle makeLabelStyle(int16_t height, uint16_t weight) const;
    EditStyle makeEditStyle(const std::wstring& family) const;
    TextStyle makeTextStyle(const std::wstring& family) const;
    TabStyle makeTabStyle(const std::wstring& family, int16_t height) const;
    TabStyle makeTabStripStyle() const;
    ListViewStyle makeListStyle(VXColor background) const;
    HeaderStyle makeHeaderStyle() const;
    ScrollStyle makeScrollStyle() const;
    GridViewStyle makeGridStyle() const;
    FontPanelStyle makeFontPanelStyle() const;

    std::wstring textFamily = L"黑体";
    std::wstring numericFamily = L"Arial";
    std::wstring monoFamily = L"宋体";
    uint8_t fixed14 = 14, fixed16 = 16;
    VXFont textFont, numericFont, textFont2;
    std::array<VXColor, static_cast<size_t>(Pal::Count)> palette{};

    ViewStyle lightPanel, dialogPanel, reportPanel;
    ButtonStyle button, whiteButton, plainButton, transparentButton, radio, greyFrameButton,
        redButton, primaryButton, tabButton, statusLink;
    TextStyle textView, monospaceText;
    EditStyle edit, numericEdit;
    EditMarkStyle numericEditMarks;
    SpinEditStyle spinEdit;
    TabStyle pageTabs, tabStrip;
    ViewStyle defaultView;  // every view starts with it
    ListViewStyle list;
    GridViewStyle grid1, grid2;
    HeaderStyle header;
    ScrollStyle scrollBar;
    LightListStyle lightList;
    GridViewStyle grid3;
    ButtonStyle button2;
    LabelStyle label, keyLabel, numericLabel;
    TextStyle combo;
    FontPanelStyle fontPanel;
    ListViewStyle lightList2;
    VXColor dividerPen{221, 221, 221};
    MenuStyle menu;
    MenuBarStyle menuBar;

protected:
    // A theme from the theme object's keys, as loadJson; an absent object gives every
    // key its file default. For themes that extend this one.
    explicit VXUITheme(const JValue& keys);

private:
    // The records after the palette; `keys` is the theme object, or null when built-in.
    void buildStyles(const JValue* keys);
};

// The current theme, or null. UI thread only.
VXUITheme* getCurrentTheme();
void setCurrentTheme(VXUITheme* theme);

namespace VXUIThemes {
// Builds the built-in theme into the holder and makes it current when no theme is.
void load(std::unique_ptr<VXUITheme>& holder);
}
