/*
 * Paints a strip one pixel high along the top of the view in the style's border colour; without a
 * style or border it paints nothing.
 */
#include "VXCtrl/Controls/VXSplitLine.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

VXSplitLine::VXSplitLine(VXUIBase* parent) : VXUIBase(parent) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
}

void VXSplitLine::onPaint(VXDC& dc, const RECT&) {
    const ViewStyle* s = getStyle();
    if (!s || s->border.isNone()) return;
    const RECT r = getRect();
    dc.fillRectA(RECT{r.left, r.top, r.right, r.top + 1}, s->border);
}
