/*
 * Draws shapes, images and text through a cairo context and measures text with Pango. Shapes build
 * a path, set the source colour and fill or stroke, which uses the path up. Plain single-line text
 * takes its layout from the cache m_lines, other text goes through the one reusable m_layout, and
 * drawing ends in placeText either way. The clip, selected font and text colour carry over between
 * calls. VXCacheDC adds a buffer that grows on demand, VXTextSizeDC a tiny surface for measuring.
 */
#include "VXCtrl/Render/VXDC.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Render/VXLineGlyphs.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// Whether the context's source is the colour as VXDC::setSource makes it.
bool sourceIs(cairo_t* cr, VXColor c) {
    // Exact comparison of doubles works here because setSource makes its values by the same
    // division. For a gradient or image source cairo_pattern_get_rgba fails, the answer is false,
    // and the caller sets the colour again.
    double r = 0, g = 0, b = 0, a = 0;
    return cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a) == CAIRO_STATUS_SUCCESS &&
           r == c.r / 255.0 && g == c.g / 255.0 && b == c.b / 255.0 && a == c.a / 255.0;
}

// UTF-8 of wide text, into a buffer kept by the caller so painting does not allocate.
void toUtf8(const wchar_t* text, int length, std::string& out) {
    out.clear();
    for (int i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // Surrogate values and numbers beyond Unicode become U+FFFD, so Pango receives valid UTF-8
        // whatever the wide text holds.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+4E2D shows the three-byte form: 0xE0 | 4 = E4, 0x80 | 0x38 = B8, 0x80 | 0x2D = AD.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

int textLength(const wchar_t* text, int length) {
    // Null text counts as empty whatever length was passed; a negative length means the text ends
    // at its zero character.
    if (!text) return 0;
    return length < 0 ? static_cast<int>(std::wcslen(text)) : length;
}

// Round half towards zero, anything above half away from it.
double roundMark(double v) {
    // 2.5 gives 2, 2.6 gives 3, and -2.5 gives -2.
    double whole = std::trunc(v);
    double frac = v - whole;
    if (std::fabs(frac) > 0.5) whole += frac > 0 ? 1 : -1;
    return whole;
}

// Turns p about c by an angle in radians, counter-clockwise on screen because y grows downwards: a
// quarter turn takes (1, 0) to (0, -1). The offset from the centre is rounded to whole pixels and
// the centre added unrounded, so a centre at a half pixel stays there.
VXPointF turn(VXPointF p, VXPointF c, double angle) {
    double dx = p.x - c.x, dy = p.y - c.y;
    double ox = roundMark(dx * std::cos(angle) + dy * std::sin(angle));
    double oy = roundMark(dy * std::cos(angle) - dx * std::sin(angle));
    return {static_cast<float>(c.x + ox), static_cast<float>(c.y + oy)};
}

// Built once and kept for the life of the program. The constant address matters, since layoutFor
// compares description pointers to decide whether the font has changed. The size is absolute, 14
// pixels in Pango units.
const PangoFontDescription* fallbackDescription() {
    static PangoFontDescription* desc = [] {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, "黑体");
        pango_font_description_set_absolute_size(d, 14 * PANGO_SCALE);
        return d;
    }();
    return desc;
}

VXColor themeColour(Pal entry, VXColor fallback) {
    const VXUITheme* theme = getCurrentTheme();
    return theme ? theme->pal(entry) : fallback;
}

}  // namespace

// Grey smoothing without hinting, and unhinted metrics, which keep glyph advances from being
// rounded to whole pixels. The context takes a copy of the options, so they are destroyed here. A
// layout that already uses the context must be told through pango_layout_context_changed, as
// contextLayout does.
void vxApplyFontOptions(PangoContext* context) {
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
}

// The context is borrowed: no reference is taken here and ~VXDC does not destroy it. The derived
// classes that create a context destroy it themselves.
VXDC::VXDC(cairo_t* cr) : m_dc(cr) {
    if (m_dc) resetClip();
}

VXDC::~VXDC() {
    m_lines.clear();
    if (m_layout) g_object_unref(m_layout);
}

void VXDC::resetClip() {
    if (!m_dc) return;
    cairo_reset_clip(m_dc);
    // A target that is not an image surface has size 0 by 0 here, so m_clip is empty and
    // clear(VXColor) paints nothing until setClip gives a rectangle.
    m_clip = {0, 0, getWidth(), getHeight()};
}

void VXDC::clear() { VX_ASSERT_FAIL(); }

void VXDC::release() {
    m_lines.clear();
    if (m_layout) g_object_unref(m_layout);
    m_layout = nullptr;
    // Must be forgotten together with the layout. Otherwise layoutFor would find the same
    // description on the next, new layout and skip setting its font.
    m_layoutDesc = nullptr;
}

int VXDC::getWidth() const {
    cairo_surface_t* s = m_dc ? cairo_get_target(m_dc) : nullptr;
    return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_width(s) : 0;
}

int VXDC::getHeight() const {
    cairo_surface_t* s = m_dc ? cairo_get_target(m_dc) : nullptr;
    return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_height(s) : 0;
}

void VXDC::setSource(cairo_t* cr, VXColor c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void VXDC::setClip(const RECT& rect) {
    if (!m_dc) return;
    // The new rectangle replaces the old clip; without the reset cairo would intersect the two and
    // the area could only shrink. m_clip repeats it for clear(VXColor).
    cairo_reset_clip(m_dc);
    cairo_rectangle(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect));
    cairo_clip(m_dc);
    m_clip = rect;
}

// Keeps the bare pointer, so the font must outlive its selection. The old one is returned for the
// caller to put back, as drawText does.
const VXFontRes* VXDC::selectFont(const VXFontRes* font) {
    const VXFontRes* old = m_font;
    m_font = font;
    return old;
}

VXColor VXDC::setTextColor(VXColor colour) {
    VXColor old = m_textColor;
    m_textColor = colour;
    return old;
}

// ---------------------------------------------------------------------------------------
// Fills and frames

void VXDC::clear(VXColor colour) {
    if (!m_dc) {
        VX_ASSERT_FAIL();
        return;
    }
    if (colour.isNone() || isRectEmpty(m_clip)) return;
    // The save and restore pair keeps the replacing operator from reaching later drawings, which
    // expect blending.
    cairo_save(m_dc);
    // An opaque colour replaces what is there; a translucent one blends over it.
    cairo_set_operator(m_dc, colour.a == 255 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    setSource(m_dc, colour);
    cairo_rectangle(m_dc, m_clip.left, m_clip.top, rectWidth(m_clip), rectHeight(m_clip));
    cairo_fill(m_dc);
    cairo_restore(m_dc);
}

void VXDC::fillRectA(const RECT& rect, VXColor colour) {
    if (!m_dc || colour.isNone() || isRectEmpty(rect)) return;
    // The source colour stays set after the fill, here and in other drawings, which is why
    // placeText compares it before showing glyphs.
    setSource(m_dc, colour);
    cairo_rectangle(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect));
    cairo_fill(m_dc);
}

void VXDC::drawRect(const RECT& rect, VXColor colour) {
    if (!m_dc || colour.isNone() || isRectEmpty(rect)) return;
    // A one-pixel outline inside the rectangle, on pixel centres.
    setSource(m_dc, colour);
    cairo_set_line_width(m_dc, 1.0);
    // For a 10 by 10 rectangle at 0 the path runs from 0.5 to 9.5, so the one-pixel stroke covers
    // pixels 0 and 9 exactly, with no blur across neighbours.
    cairo_rectangle(m_dc, rect.left + 0.5, rect.top + 0.5, rectWidth(rect) - 1, rectHeight(rect) - 1);
    cairo_stroke(m_dc);
}

void VXDC::drawRectFill(const RECT& rect, VXColor pen, VXColor fill) {
    // The fill comes first so that the frame lies on top. Without a pen colour the frame takes the
    // fill's.
    fillRectA(rect, fill);
    drawRect(rect, pen.isNone() ? fill : pen);
}

void VXDC::frameRect(const RECT& rect, VXColor colour) { drawRect(rect, colour); }

// ---------------------------------------------------------------------------------------
// Rounded rectangles

namespace {

// Adds an arc of the ellipse that fills the box, by scaling a unit circle. Angles are degrees,
// clockwise on screen from the right-hand side. The matrix is restored before stroking, so the pen
// is not stretched with the circle. The box must not be empty, as a zero scale puts the context
// into an error state.
void arcInBox(cairo_t* cr, double x, double y, double w, double h, double start, double sweep) {
    const double rad = M_PI / 180.0;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, start * rad, (start + sweep) * rad);
    cairo_restore(cr);
}

// The rounded path; integer rectangles end one pixel inside their right and bottom edges.
void roundPath(cairo_t* cr, double x, double y, double w, double h, double aw, double ah,
               double inset) {
    cairo_new_path(cr);
    // aw and ah are the full width and height of the corner ellipse, so 8 rounds with a radius of
    // 4. Without them a plain rectangle replaces the arcs, which also keeps the zero scale away
    // from arcInBox.
    if (aw <= 0 || ah <= 0) {
        cairo_rectangle(cr, x, y, w - inset, h - inset);
        return;
    }
    // The corners go clockwise from top left. cairo_arc joins a new arc to the current point by a
    // line, which draws the straight edges; closing the path adds the left one.
    arcInBox(cr, x, y, aw, ah, 180, 90);
    arcInBox(cr, x + w - aw - inset, y, aw, ah, -90, 90);
    arcInBox(cr, x + w - aw - inset, y + h - ah - inset, aw, ah, 0, 90);
    arcInBox(cr, x, y + h - ah - inset, aw, ah, 90, 90);
    cairo_close_path(cr);
}

}  // namespace

void VXDC::strokePath(const VXPen& pen) {
    if (pen.colour.isNone()) {
        // The path is dropped even when nothing is drawn; left in the context, it would join the
        // next shape.
        cairo_new_path(m_dc);
        return;
    }
    setSource(m_dc, pen.colour);
    cairo_set_line_width(m_dc, pen.width);
    if (pen.dash > 0) {
        // Dash lengths count in pen widths: dash 3 with width 2 gives 6 pixels on and 6 off, as a
        // single entry serves for both.
        double dash = static_cast<double>(pen.dash) * pen.width;
        cairo_set_dash(m_dc, &dash, 1, 0);
    }
    cairo_stroke(m_dc);
    // The dash pattern belongs to the context and would otherwise break up later lines.
    cairo_set_dash(m_dc, nullptr, 0, 0);
}

void VXDC::drawRoundFrame(const RECT& rect, int arcW, int arcH, const VXPen& pen) {
    if (!m_dc) return;
    cairo_save(m_dc);
    cairo_translate(m_dc, 0.5, 0.5);  // pixel centres, so a one-pixel frame is sharp
    roundPath(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect), arcW, arcH, 1);
    strokePath(pen);
    cairo_restore(m_dc);
}

void VXDC::drawRoundRect(const RECT& rect, int arcW, int arcH, const VXBrush& brush) {
    if (!m_dc || brush.colour.isNone()) return;
    cairo_save(m_dc);
    cairo_translate(m_dc, 0.5, 0.5);
    // The same shift and inset as in drawRoundFrame, so a fill and a frame of the same rectangle
    // share their outline.
    roundPath(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect), arcW, arcH, 1);
    setSource(m_dc, brush.colour);
    cairo_fill(m_dc);
    cairo_restore(m_dc);
}

void VXDC::drawRoundRect(const VXRectF& rect, float arcW, float arcH, const VXBrush& brush) {
    if (!m_dc || brush.colour.isNone()) return;
    // Fractional rectangles are taken exactly as given, without the half-pixel shift or the inset
    // of the integer version.
    roundPath(m_dc, rect.x, rect.y, rect.w, rect.h, arcW, arcH, 0);
    setSource(m_dc, brush.colour);
    cairo_fill(m_dc);
}

void VXDC::drawRoundRect(const RECT& rect, int arcW, int arcH, VXColor c1, VXColor c2) {
    if (!m_dc) return;
    // Runs horizontally from c1 to c2. The shape reaches from left to right - 1, inside the
    // gradient's span, so the repeat does not show within it. Both the path and the source are set
    // under the same half-pixel shift.
    cairo_pattern_t* grad = cairo_pattern_create_linear(rect.left - 1, 0, rect.right - 1, 0);
    cairo_pattern_add_color_stop_rgba(grad, 0, c1.r / 255.0, c1.g / 255.0, c1.b / 255.0, c1.a / 255.0);
    cairo_pattern_add_color_stop_rgba(grad, 1, c2.r / 255.0, c2.g / 255.0, c2.b / 255.0, c2.a / 255.0);
    cairo_pattern_set_extend(grad, CAIRO_EXTEND_REPEAT);
    cairo_save(m_dc);
    cairo_translate(m_dc, 0.5, 0.5);
    roundPath(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect), arcW, arcH, 1);
    cairo_set_source(m_dc, grad);
    cairo_fill(m_dc);
    cairo_restore(m_dc);
    // The context held its own reference while the gradient was its source; this gives up the one
    // from creation.
    cairo_pattern_destroy(grad);
}

// ---------------------------------------------------------------------------------------
// Ellipses, lines and polygons

void VXDC::fillEllipse(const VXRectF& rect, VXColor colour) {
    // An empty size must stop here: scaling by zero would put the context into an error state that
    // blocks later drawing.
    if (!m_dc || colour.isNone() || rect.w <= 0 || rect.h <= 0) return;
    cairo_save(m_dc);
    cairo_translate(m_dc, rect.x + rect.w / 2, rect.y + rect.h / 2);
    cairo_scale(m_dc, rect.w / 2, rect.h / 2);
    cairo_arc(m_dc, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_dc);
    setSource(m_dc, colour);
    cairo_fill(m_dc);
}

void VXDC::drawEllipse(const RECT& rect, bool checked, bool hover) {
    if (!m_dc || isRectEmpty(rect)) return;
    const int w = rectWidth(rect), h = rectHeight(rect);
    VXColor colour = checked || hover ? themeColour(Pal::Brand, VXColor(252, 110, 32))
                                      : VXColor(151, 151, 151);
    cairo_save(m_dc);
    cairo_translate(m_dc, rect.left + w / 2.0, rect.top + h / 2.0);
    // One pixel less than the rectangle, so the centre of the one-pixel outline runs half a pixel
    // inside the edge: a width of 16 gives a radius of 7.5.
    cairo_scale(m_dc, (w - 1) / 2.0, (h - 1) / 2.0);
    cairo_arc(m_dc, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_dc);
    strokePath({colour, 1.0f});
    if (checked) {
        // The dot takes 0.618 of the width, cut to whole pixels: 16 gives 9, placed (16 - 9) * 0.5
        // = 3.5 pixels from the left.
        const int k = static_cast<int>(w * 0.618);
        fillEllipse({static_cast<float>((w - k) * 0.5 + rect.left),
                     static_cast<float>((h - k) * 0.5 + rect.top), float(k), float(k)},
                    colour);
    }
}

void VXDC::drawLines(const VXPointF (&pts)[3], const VXPen& pen) {
    if (!m_dc) return;
    cairo_new_path(m_dc);
    cairo_move_to(m_dc, pts[0].x, pts[0].y);
    cairo_line_to(m_dc, pts[1].x, pts[1].y);
    cairo_line_to(m_dc, pts[2].x, pts[2].y);
    strokePath(pen);
}

void VXDC::drawCloseLines(const VXPointF (&pts)[3], const VXPen& pen) {
    if (!m_dc) return;
    cairo_new_path(m_dc);
    cairo_move_to(m_dc, pts[0].x, pts[0].y);
    cairo_line_to(m_dc, pts[1].x, pts[1].y);
    cairo_line_to(m_dc, pts[2].x, pts[2].y);
    // Closing joins the last point to the first with a proper corner, where drawLines leaves the
    // figure open.
    cairo_close_path(m_dc);
    strokePath(pen);
}

void VXDC::fillPolygon(const VXPointF (&pts)[3], const VXBrush& brush) {
    if (!m_dc || brush.colour.isNone()) return;
    cairo_new_path(m_dc);
    cairo_move_to(m_dc, pts[0].x, pts[0].y);
    cairo_line_to(m_dc, pts[1].x, pts[1].y);
    cairo_line_to(m_dc, pts[2].x, pts[2].y);
    cairo_close_path(m_dc);
    cairo_set_fill_rule(m_dc, CAIRO_FILL_RULE_EVEN_ODD);
    setSource(m_dc, brush.colour);
    cairo_fill(m_dc);
    // Back to cairo's default rule, which the other fills here rely on.
    cairo_set_fill_rule(m_dc, CAIRO_FILL_RULE_WINDING);
}

void VXDC::drawLines(int w, int h, double angle, const RECT& rect, VXColor colour) {
    const VXPointF c{w / 2.0f, h / 2.0f};
    // The two arms of a corner, from bottom left to bottom right to top right of a w by h box,
    // turned about the box's centre.
    VXPointF p[3] = {turn({0, float(h)}, c, angle), turn({float(w), float(h)}, c, angle),
                     turn({float(w), 0}, c, angle)};
    // Moves the first point onto the left edge and centres the stretch between the third and
    // second points vertically. The horizontal direction is not centred.
    const float dx = rect.left - p[0].x;
    const float dy = static_cast<float>((rectHeight(rect) - (p[1].y - p[2].y)) * 0.5 + rect.top - p[2].y);
    for (VXPointF& q : p) q = {q.x + dx, q.y + dy};
    drawLines(p, {colour, 2.0f});
}

void VXDC::drawLines(float shortArm, float longArm, double angle, const RECT& rect,
                     VXColor colour, float penWidth) {
    // The short arm runs right from the origin and the long arm rises from its end; the turn about
    // the origin tilts both. Unlike the version above, the result is then centred by its bounding
    // box in both directions.
    VXPointF p[3] = {turn({0, 0}, {0, 0}, angle), turn({shortArm, 0}, {0, 0}, angle),
                     turn({shortArm, -longArm}, {0, 0}, angle)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const VXPointF& q : p) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    const float dx = static_cast<float>((rectWidth(rect) - (maxX - minX)) * 0.5 + rect.left - minX);
    const float dy = static_cast<float>((rectHeight(rect) - (maxY - minY)) * 0.5 + rect.top - minY);
    for (VXPointF& q : p) q = {q.x + dx, q.y + dy};
    drawLines(p, {colour, penWidth});
}

void VXDC::drawLine(int x1, int y1, int x2, int y2, VXColor colour) {
    if (!m_dc || colour.isNone()) return;
    setSource(m_dc, colour);
    // Straight lines cover whole pixels, the last point excluded, as a one-pixel pen does.
    if (y1 == y2) {
        // The smaller coordinate and the absolute length make the direction irrelevant: from 2 to
        // 6 and from 6 to 2 both fill pixels 2 to 5. Equal ends give an empty rectangle.
        cairo_rectangle(m_dc, std::min(x1, x2), y1, std::abs(x2 - x1), 1);
        cairo_fill(m_dc);
    } else if (x1 == x2) {
        cairo_rectangle(m_dc, x1, std::min(y1, y2), 1, std::abs(y2 - y1));
        cairo_fill(m_dc);
    } else {
        cairo_set_line_width(m_dc, 1.0);
        // Slanted lines join pixel centres and are smoothed by cairo.
        cairo_move_to(m_dc, x1 + 0.5, y1 + 0.5);
        cairo_line_to(m_dc, x2 + 0.5, y2 + 0.5);
        cairo_stroke(m_dc);
    }
}

// ---------------------------------------------------------------------------------------
// Images

void VXDC::drawBitmap(const VXBitmap* bitmap, const RECT& rect) {
    if (!m_dc || !bitmap || !bitmap->image()) {
        VX_ASSERT_FAIL();
        return;
    }
    drawBitmap(bitmap, rect, 0, 0, bitmap->getWidth(), bitmap->getHeight());
}

void VXDC::drawBitmap(const VXBitmap* bitmap, const RECT& dest, int sx, int sy, int sw, int sh) {
    if (!m_dc || !bitmap || !bitmap->image()) {
        VX_ASSERT_FAIL();
        return;
    }
    // An empty target or source draws nothing; it also keeps the divisions below away from zero
    // and the scale from becoming singular.
    if (isRectEmpty(dest) || sw <= 0 || sh <= 0) return;
    cairo_save(m_dc);
    // The clip is set before the move and scale, while coordinates are still those of the target.
    // It keeps neighbouring strips of a state image out of the picture.
    cairo_rectangle(m_dc, dest.left, dest.top, rectWidth(dest), rectHeight(dest));
    cairo_clip(m_dc);
    cairo_translate(m_dc, dest.left, dest.top);
    cairo_scale(m_dc, double(rectWidth(dest)) / sw, double(rectHeight(dest)) / sh);
    // One unit is now one source pixel, and the offset brings the corner (sx, sy) to the target's
    // corner. A 20-pixel strip at sx 20 drawn 40 wide is scaled by 2 and starts at dest.left.
    cairo_set_source_surface(m_dc, bitmap->image(), -sx, -sy);
    // The filter belongs to the source pattern just created, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(m_dc), CAIRO_FILTER_GOOD);
    cairo_paint(m_dc);
    cairo_restore(m_dc);
}

void VXDC::drawBitmapState(const VXBitmapMultiState* bitmap, const RECT& rect, int state) {
    const size_t count = bitmap ? bitmap->stateRects().size() : 0;
    size_t index = 0;
    // State numbers run differently from the strips: 3 is under the mouse (strip 1), 2 is pressed
    // (strip 2) and 1 is disabled (strip 3, or the normal strip when there are fewer than four).
    switch (state) {
        case 3: index = 1; break;
        case 2: index = 2; break;
        case 1: index = count >= 4 ? 3 : 0; break;
        default: index = 0; break;
    }
    // Images with too few strips show their first: state 2 on a two-strip image asks for index 2
    // and gets 0.
    if (index >= count) index = 0;
    // A missing bitmap goes on with an empty source and meets the assertion in drawBitmap; an
    // image without strips draws nothing.
    RECT src = count ? bitmap->stateRects()[index] : RECT{};
    drawBitmap(bitmap, rect, src.left, src.top, rectWidth(src), rectHeight(src));
}

// ---------------------------------------------------------------------------------------
// Text

PangoLayout* VXDC::contextLayout() {
    if (!m_dc) return nullptr;
    // Made on first use and kept until release(). Its Pango context also serves the cached lines,
    // so both kinds of text share the font options. The layout has to hear of the changed context,
    // or it could keep results worked out without them.
    if (!m_layout) {
        m_layout = pango_cairo_create_layout(m_dc);
        vxApplyFontOptions(pango_layout_get_context(m_layout));
        pango_layout_context_changed(m_layout);
    }
    return m_layout;
}

// Refills the one shared layout, so the result holds until the next call. The font is set again
// when the description's address differs from the last one used.
PangoLayout* VXDC::layoutFor(const wchar_t* text, int length) {
    if (!contextLayout()) return nullptr;
    const PangoFontDescription* desc = selectedDescription();
    if (desc != m_layoutDesc) {
        pango_layout_set_font_description(m_layout, desc);
        m_layoutDesc = desc;
    }
    toUtf8(text, length, m_utf8);
    pango_layout_set_text(m_layout, m_utf8.data(), static_cast<int>(m_utf8.size()));
    // drawTextW changes width, ellipsis, paragraph mode and alignment on this same layout; without
    // these resets one text would inherit the settings of the text before.
    pango_layout_set_width(m_layout, -1);
    pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_single_paragraph_mode(m_layout, FALSE);
    pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
    return m_layout;
}

const PangoFontDescription* VXDC::selectedDescription() const {
    return m_font ? m_font->description() : fallbackDescription();
}

// Gets a line from m_lines by font description and text, borrowing just the Pango context of
// m_layout. The content of m_layout stays untouched. Callers read logical when a line came back.
PangoLayout* VXDC::lineFor(const wchar_t* text, int length, PangoRectangle* logical) {
    if (!contextLayout()) return nullptr;
    toUtf8(text, length, m_utf8);
    return m_lines.get(pango_layout_get_context(m_layout), selectedDescription(), m_utf8, logical);
}

SIZE VXDC::getTextExtent(const wchar_t* text, int length) {
    length = textLength(text, length);
    if (length == 0) return {0, 0};
    PangoRectangle logical;
    // Text of one line measures from the cache; line feeds need a full layout.
    if (std::wmemchr(text, L'\n', static_cast<size_t>(length)) == nullptr) {
        if (!lineFor(text, length, &logical)) return {0, 0};
        return {logical.width, logical.height};
    }
    PangoLayout* layout = layoutFor(text, length);
    if (!layout) return {0, 0};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return {logical.width, logical.height};
}

// Returns the text height, or 0 when there is nothing to draw or no layout. With DT_CALCRECT it
// measures into rect instead of drawing.
int VXDC::drawTextW(const wchar_t* text, int length, RECT* rect, UINT format) {
    length = textLength(text, length);
    if (length == 0 || !rect) return 0;
    const int rw = rectWidth(*rect), rh = rectHeight(*rect);
    PangoRectangle logical;
    // An ellipsis depends on the width of the rectangle, so such lines cannot share the cached
    // layout and take the full route below.
    if ((format & DT_SINGLELINE) && !(format & DT_END_ELLIPSIS)) {
        PangoLayout* line = lineFor(text, length, &logical);
        return line ? placeText(line, logical, false, rect, format) : 0;
    }
    PangoLayout* layout = layoutFor(text, length);
    if (!layout) return 0;
    if (format & DT_SINGLELINE) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        if (format & DT_WORDBREAK) {
            // Widths are in Pango units, so 100 pixels become 100 * PANGO_SCALE. The minimum of 1
            // matters because a negative width would switch wrapping off. Words too long for a
            // line break between characters.
            pango_layout_set_width(layout, std::max(rw, 1) * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        // Every line of a multi-line text is aligned on its own, as the system draws it.
        pango_layout_set_alignment(layout, format & DT_CENTER  ? PANGO_ALIGN_CENTER
                                           : format & DT_RIGHT ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
    }
    // Measuring leaves the ellipsis out, so DT_CALCRECT reports the space the whole text needs.
    if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
        pango_layout_set_width(layout, std::max(rw, 1) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // A layout with a width of its own is reported as wrapped, which tells placeText not to shift
    // it sideways.
    return placeText(layout, logical, pango_layout_get_width(layout) > 0, rect, format);
}

int VXDC::placeText(PangoLayout* layout, const PangoRectangle& logical, bool wrapped, RECT* rect,
                    UINT format) {
    const int rw = rectWidth(*rect), rh = rectHeight(*rect);
    // Limits a wrapped layout to the rectangle's width.
    const int w = wrapped ? std::min(logical.width, rw) : logical.width;
    const int h = logical.height;
    if (format & DT_CALCRECT) {
        // Left and top stay fixed; the size is written into the other two edges and nothing is
        // drawn.
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
        return h;
    }
    int x = rect->left, y = rect->top;
    if (!wrapped) {
        // A 40-pixel text in 100 pixels is moved by 30 when centred. Text wider than the rectangle
        // gets a negative shift and sticks out on both sides.
        if (format & DT_CENTER) x += (rw - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
    }
    // Vertical placement applies to single lines; several lines start at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y += (rh - h) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - h;
    }
    // A line from the line cache whose ink needs no clip draws its kept glyphs: the
    // same pixels without Pango's renderer and the context's save and clip, which
    // were most of a grid cell's cost. The text colour stays the source (every
    // drawing sets its own), so the next cell in it sets nothing.
    const VXLineGlyphs* glyphs = layout != m_layout ? VXLineGlyphs::of(layout) : nullptr;
    if (glyphs && ((format & DT_NOCLIP) || glyphs->inkInside(m_dc, x - logical.x, y - logical.y, *rect))) {
        if (!sourceIs(m_dc, m_textColor)) setSource(m_dc, m_textColor);
        // Subtracting the logical origin puts the text's logical top left corner at x, y, even
        // when that rectangle does not start at 0. The slower route below does the same.
        glyphs->show(m_dc, x - logical.x, y - logical.y);
        return h;
    }
    cairo_save(m_dc);
    if (!(format & DT_NOCLIP)) {
        // Inside the save this narrows the clip already in force, and the restore brings that one
        // back, so m_clip stays true.
        cairo_rectangle(m_dc, rect->left, rect->top, rw, rh);
        cairo_clip(m_dc);
    }
    setSource(m_dc, m_textColor);
    cairo_move_to(m_dc, x - logical.x, y - logical.y);
    pango_cairo_show_layout(m_dc, layout);
    cairo_restore(m_dc);
    return h;
}

RECT VXDC::textRect(const wchar_t* text, const RECT& rect, UINT format) {
    if (!text || !*text) return rect;
    RECT out = rect;
    const UINT centring = format & (DT_VCENTER | DT_BOTTOM);
    // Vertical flags are taken out for measuring, so the box begins at the top; the move down
    // follows separately.
    const int h = drawTextW(text, -1, &out, (format & ~centring) | DT_CALCRECT);
    if (h != rectHeight(out)) VX_ASSERT_FAIL();  // the calculation disagrees with itself
    if (centring) {
        // A text 16 high in a rectangle 30 high moves down by 7.
        const int down = (rectHeight(rect) - rectHeight(out)) / 2;
        out.top += down;
        out.bottom += down;
    }
    // Where the text is drawn, so an underline sits under it.
    const int spare = rectWidth(rect) - rectWidth(out);
    // For a 40-pixel text in 100 pixels, DT_CENTER moves the box by 30 and DT_RIGHT by 60.
    const int across = format & DT_CENTER ? spare / 2 : format & DT_RIGHT ? spare : 0;
    out.left += across;
    out.right += across;
    return out;
}

// Draws right-aligned text that shrinks to fit: the last two characters keep the selected font,
// and those before them use a smaller size of `font`. The caller must therefore select the
// full-size font first.
void VXDC::drawText(const wchar_t* text, const RECT& rect, const VXFont& font, int dpi) {
    const int n = textLength(text, -1);
    if (n == 0) return;
    constexpr UINT kWhole = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    constexpr UINT kBand = DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
    const SIZE whole = getTextExtent(text, n);
    // Text that fits, or has no characters besides the last two, is drawn whole in the selected
    // font.
    if (n <= 2 || rectWidth(rect) >= whole.cx) {
        RECT r = rect;
        drawTextW(text, n, &r, kWhole);
        return;
    }
    const SIZE tail = getTextExtent(text + n - 2, 2);
    RECT band = rect;
    // The band is as high as the tail and centred: for 16 in 30 it begins 7 pixels down. Both
    // parts sit on its bottom edge, so the small characters line up with the foot of the large
    // ones.
    band.top = rect.top + (rectHeight(rect) - tail.cy) / 2;
    band.bottom = band.top + tail.cy;
    RECT tailRect = band;
    drawTextW(text + n - 2, 2, &tailRect, kBand);
    // The tail is drawn by now; what remains to its left is the room for the other characters.
    band.right -= tail.cx;
    const VXFontRes* small = font.getFont(2 * dpi / 3);
    // Two thirds of the size is tried first, and half when that does not leave spare room: at 96
    // dpi the requests are 64 and then 48.
    if (small->getTextSize(text, n - 2).cx >= rectWidth(band)) small = font.getFont(dpi / 2);
    const VXFontRes* old = selectFont(small);
    drawTextW(text, n - 2, &band, kBand);
    // The caller's font goes back, since the selection outlasts this call.
    selectFont(old);
}

// ---------------------------------------------------------------------------------------
// Glyphs

void VXDC::drawCheckBox(const RECT& rect, bool checked, VXColor frame) {
    if (!checked) {
        drawRect(rect, frame);
        return;
    }
    const VXColor selected = themeColour(Pal::ChoiceStrokeSelected, VXColor(252, 110, 32));
    // Alpha is forced to 255, so the box is solid behind the white mark even if the theme's colour
    // is translucent.
    fillRectA(rect, VXColor(selected.r, selected.g, selected.b, 255));
    const int k = static_cast<int>(rectWidth(rect) * 0.618);
    // The angle is in radians. A 16-pixel box gives k = 9 and arms of 4.5 and 9; turned and
    // rounded, the points are (0, 0), (2, 4) and (10, -1), a short stroke down and a long one up.
    // The callee centres them in the box.
    drawLines(k / 2.0f, float(k), 43.0, rect, VXColor(255, 255, 255), 1.0f);
}

void VXDC::arrowPoints(const RECT& rect, int kind, VXPointF (&p)[3]) const {
    const float w = static_cast<float>(rectWidth(rect)), h = static_cast<float>(rectHeight(rect));
    // The depth of the arrow; its open side is twice as wide. In a 20 by 20 rectangle s is 6.18,
    // and the upward arrow runs from (3.32, 13.59) through its tip (9.5, 7.41) to (15.68, 13.59).
    // In each direction p[1] is the tip.
    const float s = std::min(w, h) * 0.618f * 0.5f;
    float x0 = 0, y0 = 0;
    switch (kind) {
        case 0:  // up
            x0 = rect.left + (w - 2 * s - 1) / 2, y0 = rect.bottom - (h - s - 1) / 2;
            p[0] = {x0, y0}, p[1] = {x0 + s, y0 - s}, p[2] = {x0 + 2 * s, y0};
            break;
        case 1:  // down
            x0 = rect.left + (w - 2 * s - 1) / 2, y0 = rect.top + (h - s - 1) / 2;
            p[0] = {x0, y0}, p[1] = {x0 + s, y0 + s}, p[2] = {x0 + 2 * s, y0};
            break;
        case 2:  // right
            x0 = rect.left + (w - s - 1) / 2, y0 = rect.top + (h - 2 * s - 1) / 2;
            p[0] = {x0, y0}, p[1] = {x0 + s, y0 + s}, p[2] = {x0, y0 + 2 * s};
            break;
        default:  // left
            x0 = rect.right - (w - s - 1) / 2, y0 = rect.top + (h - 2 * s - 1) / 2;
            p[0] = {x0, y0}, p[1] = {x0 - s, y0 + s}, p[2] = {x0, y0 + 2 * s};
            break;
    }
}

void VXDC::drawArrowA(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 0, p);
    drawLines(p, {colour, 1.0f});
}

void VXDC::drawArrowB(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 1, p);
    drawLines(p, {colour, 1.0f});
}

void VXDC::drawArrowRight(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 2, p);
    drawLines(p, {colour, 1.0f});
}

void VXDC::drawArrowLeft(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 3, p);
    drawLines(p, {colour, 1.0f});
}

namespace {
template <class DC>
void fillGlyph(DC& dc, const VXPointF (&p)[3], VXColor colour) {
    // The closed outline in the same colour follows the fill and makes the triangle half a pixel
    // larger on its sides.
    dc.fillPolygon(p, {colour});
    dc.drawCloseLines(p, {colour, 1.0f});
}
}  // namespace

void VXDC::fillGlyphA(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 0, p);
    fillGlyph(*this, p, colour);
}

void VXDC::fillGlyphB(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 1, p);
    fillGlyph(*this, p, colour);
}

void VXDC::fillGlyphRight(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 2, p);
    fillGlyph(*this, p, colour);
}

void VXDC::fillGlyphLeft(const RECT& rect, VXColor colour) {
    VXPointF p[3];
    arrowPoints(rect, 3, p);
    fillGlyph(*this, p, colour);
}

void VXDC::drawLineH(const RECT& rect, int penWidth, VXColor colour) {
    if (!m_dc || colour.isNone()) return;
    const int w = rectWidth(rect), h = rectHeight(rect);
    // The margin on both sides is 0.191 of the width, cut to whole pixels: 16 leaves 3.
    const int m = static_cast<int>(w * 0.382 * 0.5);
    // Keeps the edges of the stroke on pixel borders. At height 16 a pen of 1 is centred on 8.5
    // and covers row 8; a pen of 2 is centred on 8 and covers rows 7 and 8.
    const double y = rect.top + h / 2 + (penWidth % 2 ? 0.5 : 0.0);
    setSource(m_dc, colour);
    cairo_set_line_width(m_dc, penWidth);
    cairo_set_line_cap(m_dc, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(m_dc, rect.left + m, y);
    cairo_line_to(m_dc, rect.right - m, y);
    cairo_stroke(m_dc);
}

void VXDC::drawPolyline2(const RECT& rect, int penWidth, VXColor colour) {
    // Besides drawing the horizontal bar of the plus sign, this sets the colour, pen width and
    // line cap that the vertical bar below relies on.
    drawLineH(rect, penWidth, colour);
    if (!m_dc || colour.isNone()) return;
    const int w = rectWidth(rect);
    // Taken from the width for the vertical bar as well, so the arms are equally long in a square
    // rectangle.
    const int m = static_cast<int>(w * 0.382 * 0.5);
    const double x = rect.left + w / 2 + (penWidth % 2 ? 0.5 : 0.0);
    cairo_move_to(m_dc, x, rect.top + m);
    cairo_line_to(m_dc, x, rect.bottom - m);
    cairo_stroke(m_dc);
}

// ---------------------------------------------------------------------------------------
// Back buffer

VXCacheDC::~VXCacheDC() { release(); }

// The buffer grows and does not shrink: 100 by 50 followed by a request for 80 by 60 becomes 100
// by 60. When it is large enough, the old pixels stay and the clip is opened again; clearAll wipes
// them.
bool VXCacheDC::resize(int width, int height) {
    bool grew = false;
    if (width > m_width) m_width = width, grew = true;
    if (height > m_height) m_height = height, grew = true;
    if (m_width <= 0 || m_height <= 0) return false;
    if (!grew && m_dc) {
        resetClip();
        return true;
    }
    const int w = m_width, h = m_height;
    if (m_dc) cairo_destroy(m_dc);
    if (m_surface) cairo_surface_destroy(m_surface);
    // The base version is named on purpose: it drops the layout and cached lines of the old
    // context, whereas this class's own release() would also reset the size just worked out.
    VXDC::release();
    m_dc = nullptr;
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // On failure cairo returns a surface in an error state rather than null, so the status has to
    // be asked.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        VXLOG_ERR("back buffer of {}x{} could not be created", w, h);
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        // With the size back at 0 the next request counts as growth and tries again. Until then
        // m_dc is null.
        m_width = m_height = 0;
        return false;
    }
    m_dc = cairo_create(m_surface);
    cairo_set_antialias(m_dc, CAIRO_ANTIALIAS_DEFAULT);
    m_clip = {0, 0, w, h};
    return true;
}

void VXCacheDC::clearAll() {
    if (!m_dc) return;
    cairo_save(m_dc);
    // The whole buffer is wiped whatever the clip; the restore brings back both clip and operator,
    // so m_clip still matches.
    cairo_reset_clip(m_dc);
    cairo_set_operator(m_dc, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_dc);
    cairo_restore(m_dc);
}

void VXCacheDC::release() {
    // Text objects go before the context they were made for. The pointers are cleared below, so a
    // second call finds nothing to free.
    VXDC::release();
    if (m_dc) cairo_destroy(m_dc);
    if (m_surface) cairo_surface_destroy(m_surface);
    m_dc = nullptr;
    m_surface = nullptr;
    m_width = m_height = 0;
}

// ---------------------------------------------------------------------------------------
// Measuring context

VXTextSizeDC::VXTextSizeDC() {
    // Measuring needs a context but no room to draw, so one pixel is enough.
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_dc = cairo_create(m_surface);
}

VXTextSizeDC::~VXTextSizeDC() {
    // Frees the layout while its context still exists; the base destructor then has no layout left
    // to release.
    VXDC::release();
    cairo_destroy(m_dc);
    m_dc = nullptr;
    cairo_surface_destroy(m_surface);
}

VXTextSizeDC& VXTextSizeDC::get() {
    // Made on a thread's first call and destroyed when the thread ends, so threads do not share a
    // layout or cache. Callers on one thread do share it, including the font last selected.
    thread_local VXTextSizeDC dc;
    return dc;
}
