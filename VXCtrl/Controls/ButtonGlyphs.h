#pragma once
// Buttons that draw a glyph instead of a text: the title bar's maximise (and
// restore) and minimise buttons, the drop-down arrow, the round add button and
// the plus and minus of spin edits. Each paints its state background first
// (when its alpha is not 0), then the glyph; press, hover and clicks are the
// base button's.

#include "VXCtrl/Controls/VXCheckBoxView.h"

// Checked while the window is maximised: the restore glyph, two offset squares.
class ButtonMax : public VXButtonViewCheck<VXButtonView> {
public:
    using VXButtonViewCheck::VXButtonViewCheck;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

class ButtonMin : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// A filled triangle pointing down, in the style's normal text colour in every state.
class ButtonArrowDown : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// A circle with a plus: framed in the text colour, filled with the background.
class ButtonAdd : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
    // Pixels; 0 fills the view.
    void setDiameter(int32_t pixels) { m_diameter = pixels; }
    int32_t diameter() const { return m_diameter; }

private:
    int32_t m_diameter = 0;
};

// Minus and plus strokes, 2 units wide, inset 0.191 of the width.
class ButtonDec : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

class ButtonInc : public ButtonDec {
public:
    using ButtonDec::ButtonDec;
    void onPaint(VXDC& dc, const RECT& clip) override;
};
