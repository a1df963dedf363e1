#pragma once
// The close cross of windows and tabs, and the key caps of the on-screen keyboard.

#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Render/VXDC.h"

// A cross in a square of 0.382 of the shorter side.
class ButtonClose : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};
using TabButtonClose = ButtonClose;

// A key cap of the on-screen keyboard: state 1 disabled, 2 pressed, 3 under the mouse.
void drawKeyCap(VXDC& dc, const RECT& rect, const ButtonStyle& style, const VXPen& pen, int state,
                const wchar_t* text, int dpi);
