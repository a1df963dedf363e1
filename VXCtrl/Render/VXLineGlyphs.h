#pragma once
// The glyphs of a laid-out single line, kept with the line (a PangoLayout of the
// line cache) so a repaint draws them with one cairo call per run instead of walking
// the line through Pango's renderer. The positions are Pango's own, worked out as
// its cairo renderer works them out, so the pixels are the same. Lines Pango draws
// something more for (attributes, boxes for missing glyphs, more than one line) have
// no glyphs here and keep going through Pango.

#include <cairo.h>
#include <pango/pango.h>

#include <vector>

#include "Platform/UI/WinTypes.h"

class VXLineGlyphs {
public:
    // The line's glyphs, worked out on the first call and kept until the layout is
    // freed; null when the line must be drawn by Pango. The layout's text must not
    // change afterwards (the line cache never changes it).
    static const VXLineGlyphs* of(PangoLayout* line);

    // Whether every pixel the line touches when drawn in the context with its origin
    // at (x, y) lies inside the rectangle: a clip to the rectangle changes nothing.
    bool inkInside(cairo_t* cr, int x, int y, const RECT& rect) const;
    // Draws the glyphs with the origin (the layout's top left) at (x, y), in the
    // context's current source, as pango_cairo_show_layout would there. Leaves the
    // line's last font selected in the context.
    void show(cairo_t* cr, int x, int y) const;

    VXLineGlyphs(const VXLineGlyphs&) = delete;
    VXLineGlyphs& operator=(const VXLineGlyphs&) = delete;

private:
    VXLineGlyphs() = default;
    ~VXLineGlyphs();
    static void destroy(void* glyphs);
    // False for a line Pango has to draw.
    bool build(PangoLayout* line);
    bool findInk(PangoLayout* line);

    struct Run {
        cairo_scaled_font_t* font = nullptr;  // referenced
        size_t first = 0, count = 0;          // in m_glyphs
    };
    std::vector<Run> m_runs;
    std::vector<cairo_glyph_t> m_glyphs;  // positions from the origin
    mutable std::vector<cairo_glyph_t> m_placed;
    RECT m_ink{};  // the pixels the glyphs touch, from the origin
    bool m_hasInk = false;
};
