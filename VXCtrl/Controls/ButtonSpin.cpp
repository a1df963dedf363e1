#include "VXCtrl/Controls/ButtonSpin.h"

#include <algorithm>

#include "VXCtrl/Render/VXDC.h"

namespace {
// The glyph's square: 0.382 of the shorter side, centred.
RECT glyphRect(const RECT& r) {
    const int32_t side = static_cast<int32_t>(std::min(rectWidth(r), rectHeight(r)) * 0.382);
    const int32_t x = r.left + (rectWidth(r) - side) / 2, y = r.top + (rectHeight(r) - side) / 2;
    return RECT{x, y, x + side, y + side};
}
}  // namespace

void ButtonIncUp::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (const ButtonStyle* s = buttonStyle()) dc.fillGlyphA(glyphRect(getRect()), getTextColor(*s));
}

void ButtonDecDown::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (const ButtonStyle* s = buttonStyle()) dc.fillGlyphB(glyphRect(getRect()), getTextColor(*s));
}
