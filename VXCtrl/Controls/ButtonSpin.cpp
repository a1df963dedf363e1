#include "VXCtrl/Controls/ButtonSpin.h"

#include <algorithm>

#include "VXCtrl/Render/VXDC.h"

namespace {
// A triangle of base 2c and height c, c = 0.309 of the shorter side, centred;
// filled and outlined in the glyph colour, which has no disabled variant.
void paintTriangle(VXButtonView& b, VXDC& dc, bool apexUp) {
    const ButtonStyle* s = b.buttonStyle();
    if (!s) return;
    const RECT r = b.getRect();
    const float c = 0.309f * std::min(rectWidth(r), rectHeight(r));
    const float cx = r.left + rectWidth(r) / 2.0f, cy = r.top + rectHeight(r) / 2.0f;
    const float base = apexUp ? cy + c / 2 : cy - c / 2, apex = apexUp ? cy - c / 2 : cy + c / 2;
    const VXPointF pts[3] = {{cx - c, base}, {cx + c, base}, {cx, apex}};
    dc.fillPolygon(pts, VXBrush{s->indicator});
    dc.drawCloseLines(pts, VXPen{s->indicator, 1.0f});
}
}  // namespace

void ButtonIncUp::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    paintTriangle(*this, dc, true);
}

void ButtonDecDown::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    paintTriangle(*this, dc, false);
}
