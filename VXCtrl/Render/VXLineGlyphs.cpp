#include "VXCtrl/Render/VXLineGlyphs.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

GQuark glyphsQuark() {
    static const GQuark q = g_quark_from_static_string("vx-line-glyphs");
    return q;
}

// Kept for a line Pango draws, so the layout is looked at once.
char pangoDrawsMark;

// Whether the run's attributes only steer shaping: a single-paragraph line carries
// the one that shows its line breaks as glyphs. Colours, lines and shapes are drawn
// by Pango's renderer.
bool onlyShaping(GSList* attrs) {
    for (GSList* a = attrs; a; a = a->next)
        if (static_cast<const PangoAttribute*>(a->data)->klass->type != PANGO_ATTR_SHOW) return false;
    return true;
}

}  // namespace

const VXLineGlyphs* VXLineGlyphs::of(PangoLayout* line) {
    if (!line) return nullptr;
    // The answer is kept either way; a line Pango draws is marked so it is not
    // looked at again.
    gpointer kept = g_object_get_qdata(G_OBJECT(line), glyphsQuark());
    if (kept) return kept == &pangoDrawsMark ? nullptr : static_cast<const VXLineGlyphs*>(kept);
    auto* glyphs = new VXLineGlyphs;
    if (!glyphs->build(line)) {
        delete glyphs;
        g_object_set_qdata(G_OBJECT(line), glyphsQuark(), &pangoDrawsMark);
        return nullptr;
    }
    g_object_set_qdata_full(G_OBJECT(line), glyphsQuark(), glyphs, &VXLineGlyphs::destroy);
    return glyphs;
}

void VXLineGlyphs::destroy(void* glyphs) { delete static_cast<VXLineGlyphs*>(glyphs); }

VXLineGlyphs::~VXLineGlyphs() {
    for (const Run& run : m_runs) cairo_scaled_font_destroy(run.font);
}

bool VXLineGlyphs::build(PangoLayout* layout) {
    if (pango_layout_get_line_count(layout) != 1 || pango_layout_get_attributes(layout)) return false;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    PangoRectangle lineLogical;
    pango_layout_iter_get_line_extents(iter, nullptr, &lineLogical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    // As Pango's renderer: the runs side by side from the line's left edge on the
    // baseline, each glyph at its run's start plus the widths before it plus its own
    // offset, in Pango units turned to pixels. The sums are exact in doubles.
    // A line wider than any cell (a pasted text) is left to Pango: its mask would
    // be huge and its places near the end of Pango's integers.
    constexpr int kMaxPixels = 8192;
    if (lineLogical.width < 0 || lineLogical.width > kMaxPixels * PANGO_SCALE || lineLogical.height < 0 ||
        lineLogical.height > kMaxPixels * PANGO_SCALE)
        return false;
    int64_t runX = lineLogical.x;
    for (GSList* l = line->runs; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        const PangoAnalysis& a = run->item->analysis;
        if (!onlyShaping(a.extra_attrs) || (a.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) ||
            !PANGO_IS_CAIRO_FONT(a.font))
            return false;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(a.font));
        if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
        Run out;
        out.font = cairo_scaled_font_reference(font);
        out.first = m_glyphs.size();
        m_runs.push_back(out);
        // A run in a fallback font sits on its own baseline (y_offset).
        runX += run->start_x_offset;
        const double baseX = static_cast<double>(runX) / PANGO_SCALE;
        const double baseY = static_cast<double>(baseline - run->y_offset) / PANGO_SCALE;
        int64_t position = 0;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
            if (gi.glyph != PANGO_GLYPH_EMPTY) {
                // Pango draws a box with the character's code for these.
                if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
                cairo_glyph_t g;
                g.index = gi.glyph;
                g.x = baseX + static_cast<double>(position + gi.geometry.x_offset) / PANGO_SCALE;
                g.y = gi.geometry.y_offset == 0 ? baseY
                                                : baseY + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
                m_glyphs.push_back(g);
            }
            position += gi.geometry.width;
        }
        m_runs.back().count = m_glyphs.size() - m_runs.back().first;
        runX += pango_glyph_string_get_width(run->glyphs) + run->end_x_offset;
    }
    return findInk(layout);
}

bool VXLineGlyphs::findInk(PangoLayout* layout) {
    // Drawn once into a scratch mask: the outline's box rounded out is not enough,
    // as the rasteriser rounds each glyph's place to a whole pixel. The glyphs' places
    // keep their fractions under any whole-pixel shift, so the box holds wherever the
    // line is drawn.
    constexpr int kPad = 8;
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    m_placed.resize(m_glyphs.size());
    if (ink.width <= 0 || ink.height <= 0) return true;
    const int w = ink.width + 2 * kPad, h = ink.height + 2 * kPad;
    const int ox = kPad - ink.x, oy = kPad - ink.y;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    show(cr, ox, oy);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    RECT box{w, h, 0, 0};
    for (int y = 0; data && y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data[y * stride + x]) {
                box.left = std::min<int32_t>(box.left, x);
                box.right = std::max<int32_t>(box.right, x + 1);
                box.top = std::min<int32_t>(box.top, y);
                box.bottom = std::max<int32_t>(box.bottom, y + 1);
            }
    const bool status = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(mask);
    if (!data || !status) return false;
    if (box.left >= box.right) return true;  // no ink at all
    // Ink on the scratch's edge may go on past it: unknown, so Pango draws the line.
    if (box.left == 0 || box.top == 0 || box.right == w || box.bottom == h) return false;
    m_ink = RECT{box.left - ox, box.top - oy, box.right - ox, box.bottom - oy};
    m_hasInk = true;
    return true;
}
bool VXLineGlyphs::inkInside(cairo_t* cr, int x, int y, const RECT& rect) const {
    // The box was found in an image surface with whole-pixel places; another kind of
    // surface may draw glyphs otherwise, and a scaled or turned context, or a shift by
    // part of a pixel, draws other pixels.
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = 0, dy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &dx, &dy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || sx != 1 || sy != 1 || m.x0 != std::floor(m.x0) ||
        m.y0 != std::floor(m.y0) || dx != std::floor(dx) || dy != std::floor(dy))
        return false;
    if (!m_hasInk) return true;
    return x + m_ink.left >= rect.left && x + m_ink.right <= rect.right && y + m_ink.top >= rect.top &&
           y + m_ink.bottom <= rect.bottom;
}

void VXLineGlyphs::show(cairo_t* cr, int x, int y) const {
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        m_placed[i].index = m_glyphs[i].index;
        m_placed[i].x = x + m_glyphs[i].x;
        m_placed[i].y = y + m_glyphs[i].y;
    }
    for (const Run& run : m_runs) {
        if (!run.count) continue;
        cairo_set_scaled_font(cr, run.font);
        cairo_show_glyphs(cr, m_placed.data() + run.first, static_cast<int>(run.count));
    }
}
