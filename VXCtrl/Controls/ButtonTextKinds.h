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

// Text with an underline in the text colour.
class VXButtonLink : public VXButtonTextView {
public:
    using VXButtonTextView::VXButtonTextView;
    void drawText(VXDC& dc, const wchar_t* text, const RECT& rect) override;
};
