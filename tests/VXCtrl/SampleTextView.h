#pragma once
// A view that paints the sample text of the font reference images: "中文 ABC 123" in
// black on white, in the face themes call "黑体", 14 units high at the window's scale.

#include <pango/pangocairo.h>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace vxtest {

class SampleTextView : public VXUIBase {
public:
    void onPaint(VXDC& dc, const RECT&) override {
        cairo_t* cr = dc.getDC();
        float scale = getWnd()->getScaleX();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* desc = pango_font_description_from_string("黑体");
        pango_font_description_set_absolute_size(desc, 14 * scale * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, "中文 ABC 123", -1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 4 * scale, 4 * scale);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(desc);
        g_object_unref(layout);
    }
};

}  // namespace vxtest
