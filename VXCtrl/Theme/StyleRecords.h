#pragma once
// The style records views point at. Every record begins with the three colours of a
// plain view; a colour of 0 means none. The records live inside the current theme and
// are read without locks on the UI thread.

#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/Render/VXFont.h"

struct ViewStyle {
    VXColor background;  // 0: no background
    VXColor border;
    VXColor disabledBorder;
};

// Buttons choose among the four colours of a role by state (normal, under the mouse or
// focused, pressed, disabled).
struct ButtonStyle : ViewStyle {
    VXColor fourth;
    VXColor bkHot, bkPressed, bkDisabled;
    VXColor text, textHot, textPressed, textDisabled;
    VXColor indicator, indicatorHot, indicatorPressed, indicatorDisabled;
    VXColor frame, frameHot, framePressed, frameDisabled;
    int32_t radius = 0;  // corner radius in 96-DPI units; 0: the look's own
    VXFont font;
};

struct LabelStyle : ViewStyle {
    VXColor text, textDisabled;
    VXFont font;
};

struct TextStyle : ViewStyle {
    VXColor text, textDisabled, bkDisabled;
    VXFont font;
};

struct EditStyle : ViewStyle {
    VXColor text, textDisabled, bkDisabled, placeholder, selection;
    VXFont font;
};

struct EditMarkStyle : EditStyle {
    VXColor mark, markError;
};

struct TabStyle : ViewStyle {
    VXColor normalStart, normalFrame, normalEnd, normalText;
    VXColor separator, baseLine;
    VXColor hotFrame, hotStart, hotEnd, hotText;
    VXColor curFrame, curStart, curEnd, curText, accentLine;
    int32_t accentWidth = 2;
    VXFont font;
};

struct SpinEditStyle {
    VXColor background, border, disabledBorder, bkDisabled;
    TabStyle frame;
};

struct ListViewStyle : ViewStyle {
    int32_t rowHeight = 28;
    VXColor selBorder, selBackground, spare1, rowBackground, rowHot, spare2;
    VXColor accentText, text, textDisabled;
    VXFont font, numericFont, smallFont;
};

// Menus: a list with the colour of check marks and arrows, and of separator lines.
struct MenuStyle : ListViewStyle {
    VXColor glyph, separator;
};

struct MenuBarStyle : ViewStyle {
    VXColor curBackground, openBackground, disabledBackground;
    VXColor text, openText, disabledText;
    VXFont font;
};

struct LightListStyle : ListViewStyle {
    VXColor accent, line;
};

struct HeaderStyle : ViewStyle {
    VXColor c1, c2, c3, c4, c5;
    VXFont font;
};

struct ScrollStyle : ViewStyle {
    VXColor part, partHot, c1, c2, c3;
};

struct GridViewStyle {
    ListViewStyle list;
    HeaderStyle header;
    ScrollStyle scroll;
};

struct FontPanelStyle : ViewStyle {
    VXFont font;
};
