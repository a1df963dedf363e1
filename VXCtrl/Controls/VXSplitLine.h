#pragma once
// A one-pixel divider: a view that fills its rectangle with the theme's divider
// colour. Dialogs place it 1 unit high (horizontal) or 1 unit wide (vertical)
// between groups of fields.

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXUIBase.h"

class VXSplitLine : public VXUIBase {
public:
    using VXUIBase::VXUIBase;
    void onPaint(VXDC& dc, const RECT&) override {
        const VXUITheme* theme = getCurrentTheme();
        dc.fillRectA(getRect(), theme ? theme->dividerPen : VXColor{221, 221, 221});
    }
    // Never the target of a click: a divider between two buttons passes it on.
    bool hitTest(POINT) override { return false; }
};
