#pragma once
// A view paints itself as its window would, onto a scratch surface: for tests
// of what a view keeps from its last paint.

#include <cairo.h>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXUIBase.h"

namespace vxtest {

// The whole view, or only the part inside `clip` (view coordinates).
inline void paintView(VXUIBase& view, const RECT& clip) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1200, 800);
    cairo_t* cr = cairo_create(surface);
    {
        VXDC dc(cr);
        view.onPaint(dc, clip);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
inline void paintView(VXUIBase& view) { paintView(view, view.getRect()); }

}  // namespace vxtest
