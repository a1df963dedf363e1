#include "Halvane/Controls/CheckSwitch.h"

#include <cmath>

#include "VXCtrl/Render/VXDC.h"

void CheckSwitch::onPaint(VXDC& dc, const RECT&) {
    cairo_t* cr = dc.getDC();
    if (!cr) return;
    const RECT r = getRect();
    const double w = rectWidth(r), h = rectHeight(r);
    if (w < 5 || h < 5) return;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // The track: W − 1 wide, a capsule of radius H / 2.
    const double trackW = w - 1, radius = h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.left + trackW - radius, r.top + radius, radius, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, r.left + radius, r.top + radius, radius, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
    if (m_checked) cairo_set_source_rgb(cr, 67 / 255.0, 207 / 255.0, 124 / 255.0);
    else cairo_set_source_rgb(cr, 229 / 255.0, 229 / 255.0, 229 / 255.0);
    cairo_fill(cr);
    // The knob: H − 4 across, 2 pixels in from the top and from the end that is on.
    const double d = h - 4;
    const double x = r.left + 2 + (m_checked ? (w - 5) - d : 0);
    cairo_arc(cr, x + d / 2, r.top + 2 + d / 2, d / 2, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}
