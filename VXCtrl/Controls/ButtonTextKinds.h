#pragma once
// Text buttons with a rounded background and frame, and links with an underline.

#include "VXCtrl/Controls/VXButtonView.h"

// Rounded background (9 by 9 corners) and a rounded one-pixel frame.
class ButtonBorderRadiusView : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
};
using ButtonRadiusDefaultView = ButtonBorderRadiusView;

// Rounded by the style's radius (the view's height when it has none): a capsule
// filled in the state background, framed when the state frame colour is set.
class ButtonRadiusView : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawBk(VXDC& dc, VXColor background, RECT& textRect) override;
};

// For tall narrow buttons: the text wraps, and the wrapped block is centred
// vertically, so a short text stacks one character a line.
class ButtonBorderRadiusVertView : public ButtonBorderRadiusView {
public:
    using ButtonBorderRadiusView::ButtonBorderRadiusView;
    void drawText(VXDC& dc, const wchar_t* text, const RECT& rect) override;
};

// Text with an underline in the text colour.
class VXButtonLink : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawText(VXDC& dc, const wchar_t* text, const RECT& rect) override;
};
