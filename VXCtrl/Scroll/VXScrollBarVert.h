#pragma once
// The two orientations of the scroll bar: arrows at the top and bottom (or left and
// right) ends, each a square of the bar's breadth.

#include "VXCtrl/Scroll/VXScrollBarBase.h"

class VXScrollBarVert : public VXScrollBarBase {
public:
    using VXScrollBarBase::VXScrollBarBase;
    RECT getArrowRect(bool forward) override;
    bool isHorizontal() const override { return false; }
    void drawArrow(VXDC& dc, bool forward) override;
};

class VXScrollBarHorz : public VXScrollBarBase {
public:
    using VXScrollBarBase::VXScrollBarBase;
    RECT getArrowRect(bool forward) override;
    bool isHorizontal() const override { return true; }
    void drawArrow(VXDC& dc, bool forward) override;
};
