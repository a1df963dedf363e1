#pragma once
// The increment and decrement buttons at the right of a time edit: a filled chevron
// up or down in the button's text colour.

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
