/*
 * Paints glyph buttons straight from the view's rectangle and the button style, without images.
 * Each onPaint first calls paintBackground, which also decides whether there is anything to draw
 * with, and then strokes or fills its glyph centred in the view. Maximise, add and the spin
 * strokes use the cairo context directly for clipping, line width and half-pixel positions, while
 * minimise and the arrow go through VXDC. Changes to the cairo state are bracketed by save and
 * restore where they must not reach later painting.
 */
#include "VXCtrl/Controls/ButtonGlyphs.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"

namespace {

void source(cairo_t* cr, VXColor c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// One-pixel outline of the pixels x..x+w-1, y..y+h-1, as a pen of one pixel
// draws a rectangle.
void outline(cairo_t* cr, int x, int y, int w, int h, VXColor c) {
    // A cairo stroke is centred on its path, so the path runs through pixel centres: x = 4, w = 5
    // strokes from 4.5 to 8.5 and covers pixels 4 to 8.
    if (c.isNone() || w <= 0 || h <= 0) return;
    source(cr, c);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

// The state background fills the view first.
bool paintBackground(VXButtonView& b, VXDC& dc) {
    const ButtonStyle* s = b.buttonStyle();
    // Callers use the style and the cairo context unchecked after a true result, so both must be
    // tested here.
    if (!s || !dc.getDC()) return false;
    const VXColor bk = b.getBkColor(*s);
    if (bk.a != 0) dc.clear(bk);
    return true;
}

VXColor glyphColour(const VXButtonView& b, const ButtonStyle& s) {
    // A disabled button whose style has no disabled glyph colour keeps the normal one.
    return b.isDisabled() && !s.indicatorDisabled.isNone() ? s.indicatorDisabled : s.indicator;
}

}  // namespace

void ButtonMax::onPaint(VXDC& dc, const RECT&) {
    if (!paintBackground(*this, dc)) return;
    const VXColor ink = glyphColour(*this, *m_btnStyle);
    const RECT r = getRect();
    // A 40 by 30 view gives d = 11 (11.46 cut off), placed at x = 14, y = 9.
    const int d = static_cast<int>(0.382 * std::min(rectWidth(r), rectHeight(r)));
    const int x = r.left + (rectWidth(r) - d) / 2, y = r.top + (rectHeight(r) - d) / 2;
    cairo_t* cr = dc.getDC();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    if (!m_checked) {
        outline(cr, x, y, d, d, ink);
    } else {
        // The front square loses s from its top and right; the back one, moved
        // by (+s, -s), shows only around it.
        const int s = static_cast<int>(2 * scaleX());
        // With d = 11 and s = 2 the front square covers columns 14 to 22 and rows 11 to 19, the
        // back one columns 16 to 24 and rows 9 to 17.
        outline(cr, x, y + s, d - s, d - s, ink);
        double cx1, cy1, cx2, cy2;
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        // Under the even-odd rule the current clip area with the front square inside it leaves
        // that square out, so the back outline can't cross it. The restore below lifts this clip
        // again.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, cx1, cy1, cx2 - cx1, cy2 - cy1);
        cairo_rectangle(cr, x, y + s, d - s, d - s);
        cairo_clip(cr);
        outline(cr, x + s, y, d - s, d - s, ink);
    }
    cairo_restore(cr);
}

void ButtonMin::onPaint(VXDC& dc, const RECT&) {
    if (!paintBackground(*this, dc)) return;
    const RECT r = getRect();
    const double d = 0.382 * std::min(rectWidth(r), rectHeight(r));
    // In a 40 by 30 view d is 11.46, so the line runs from x = 14 to 26 at half the height.
    const int x = r.left + static_cast<int>((rectWidth(r) - d) / 2);
    dc.drawLine(x, r.top + rectHeight(r) / 2, x + static_cast<int>(d) + 1, r.top + rectHeight(r) / 2,
                glyphColour(*this, *m_btnStyle));
}

void ButtonArrowDown::onPaint(VXDC& dc, const RECT&) {
    if (!paintBackground(*this, dc)) return;
    const float s = scaleX();
    // Both measures use the horizontal scale, which keeps the triangle's proportions: 18 by 9 at
    // scale 1.5.
    const float w = 12 * s, h = 6 * s;
    const RECT r = getRect();
    const float left = r.left + (rectWidth(r) - w) / 2, top = r.top + (rectHeight(r) - h) / 2;
    const VXPointF pts[3] = {{left, top}, {left + w, top}, {left + w / 2, top + h}};
    dc.fillPolygon(pts, VXBrush{m_btnStyle->text});
    dc.drawCloseLines(pts, VXPen{m_btnStyle->text, 1.0f});
}

void ButtonAdd::onPaint(VXDC& dc, const RECT&) {
    if (!paintBackground(*this, dc)) return;
    RECT box = getRect();
    if (m_diameter > 0) {
        const int x = box.left + (rectWidth(box) - m_diameter) / 2, y = box.top + (rectHeight(box) - m_diameter) / 2;
        box = {x, y, x + m_diameter, y + m_diameter};
    }
    const VXColor ink = getTextColor(*m_btnStyle), fill = getBkColor(*m_btnStyle);
    cairo_t* cr = dc.getDC();
    // One less than the box, so that a one-pixel frame through pixel centres stays inside: a 21
    // pixel box gives radius 10 around 10.5, from 0.5 to 20.5.
    const double m = rectWidth(box) - 1, n = rectHeight(box) - 1;
    cairo_save(cr);
    cairo_translate(cr, box.left + 0.5 + m / 2, box.top + 0.5 + n / 2);
    // The lower bound of 1 keeps the scale above zero; cairo puts a context with a singular matrix
    // into a lasting error state.
    cairo_scale(cr, std::max(m, 1.0) / 2, std::max(n, 1.0) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring drops the scaling but keeps the path, so the frame is stroked with an even width
    // even when the box is not square.
    cairo_restore(cr);
    if (!fill.isNone()) {
        source(cr, fill);
        cairo_fill_preserve(cr);
    }
    if (!ink.isNone()) {
        source(cr, ink);
        cairo_set_line_width(cr, 1);
        cairo_stroke_preserve(cr);
    }
    // The preserving calls left the circle as current path; it has to go before the plus, or the
    // next drawing, adds its own lines.
    cairo_new_path(cr);
    if (ink.isNone()) return;
    // For m = n = 20 the strokes are 12.36 long and start at 4.32, so they cross at 10.5, the
    // circle's centre.
    const double t = 0.618 * std::min(m, n);
    const double x0 = box.left + (m - t) / 2 + 0.5, y0 = box.top + (n - t) / 2 + 0.5;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, 1.0);
    source(cr, ink);
    cairo_move_to(cr, x0, y0 + t / 2);
    cairo_line_to(cr, x0 + t, y0 + t / 2);
    cairo_move_to(cr, x0 + t / 2, y0);
    cairo_line_to(cr, x0 + t / 2, y0 + t);
    cairo_stroke(cr);
    cairo_restore(cr);
}

namespace {
// The minus, and for the plus the upright stroke too.
void paintSpinStroke(VXButtonView& b, VXDC& dc, bool upright, float scale) {
    if (!paintBackground(b, dc)) return;
    const VXColor ink = glyphColour(b, *b.buttonStyle());
    if (ink.isNone()) return;
    const RECT r = b.getRect();
    // The inset at both ends leaves 0.618 of the width: 20 pixels give a stroke from 3.82 to
    // 16.18. The upright stroke takes the same inset from top and bottom.
    const double e = 0.191 * rectWidth(r);
    const double midY = r.top + rectHeight(r) / 2.0, midX = r.left + rectWidth(r) / 2.0;
    cairo_t* cr = dc.getDC();
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 2 * scale);
    source(cr, ink);
    cairo_move_to(cr, r.left + e, midY);
    cairo_line_to(cr, r.right - e, midY);
    if (upright) {
        cairo_move_to(cr, midX, r.top + e);
        cairo_line_to(cr, midX, r.bottom - e);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}
}  // namespace

void ButtonDec::onPaint(VXDC& dc, const RECT&) { paintSpinStroke(*this, dc, false, scaleX()); }

void ButtonInc::onPaint(VXDC& dc, const RECT&) { paintSpinStroke(*this, dc, true, scaleX()); }
