#pragma once
// The increment and decrement buttons at the right of a time edit: a filled
// triangle up or down in the style's glyph colour, the same in every state.

#include "VXCtrl/Controls/VXButtonView.h"

class ButtonIncUp : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

class ButtonDecDown : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};
