#pragma once
// A one-pixel horizontal rule across the view's width, vertically centred, in
// the border colour of its style (a light grey without one): it divides the
// groups of a dialog.

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXUIBase.h"

class VXSplitLine : public VXUIBase {
public:
    static constexpr VXColor kDefaultColour{0xE0, 0xE0, 0xE0};

    using VXUIBase::VXUIBase;

    void onPaint(VXDC& dc, const RECT&) override {
        const RECT r = getRect();
        const ViewStyle* style = getStyle();
        const VXColor colour = style && !style->border.isNone() ? style->border : kDefaultColour;
        const int y = (r.top + r.bottom) / 2;
        dc.drawLine(r.left, y, r.right, y, colour);
    }
    SIZE getSize(int32_t width, int32_t) override { return SIZE{width, 1}; }
};
