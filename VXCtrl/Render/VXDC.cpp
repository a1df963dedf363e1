#include "VXCtrl/Render/VXDC.h"

#include "Include/VXLog.h"

VXDC::VXDC(cairo_t* cr) : m_dc(cr) {
    if (m_dc) resetClip();
}

VXDC::~VXDC() = default;

void VXDC::resetClip() {
    if (!m_dc) return;
    cairo_reset_clip(m_dc);
    m_clip = {0, 0, getWidth(), getHeight()};
}

void VXDC::clear() { VX_ASSERT_FAIL(); }

void VXDC::release() {}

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

void VXDC::clear(VXColor colour) {
    if (!m_dc || colour.isNone() || isRectEmpty(m_clip)) return;
    cairo_save(m_dc);
    // An opaque colour replaces what is there; a translucent one blends over it.
    cairo_set_operator(m_dc, colour.a == 255 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    setSource(m_dc, colour);
    cairo_rectangle(m_dc, m_clip.left, m_clip.top, rectWidth(m_clip), rectHeight(m_clip));
    cairo_fill(m_dc);
    cairo_restore(m_dc);
}

void VXDC::setClip(const RECT& rect) {
    if (!m_dc) return;
    cairo_reset_clip(m_dc);
    cairo_rectangle(m_dc, rect.left, rect.top, rectWidth(rect), rectHeight(rect));
    cairo_clip(m_dc);
    m_clip = rect;
}

VXCacheDC::~VXCacheDC() { release(); }

bool VXCacheDC::create(int width, int height) {
    release();
    if (width <= 0 || height <= 0) return false;
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        VXLOG_ERR("back buffer of {}x{} could not be created", width, height);
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return false;
    }
    m_dc = cairo_create(m_surface);
    m_width = width;
    m_height = height;
    m_clip = {0, 0, width, height};
    return true;
}

void VXCacheDC::clearAll() {
    if (!m_dc) return;
    cairo_save(m_dc);
    cairo_reset_clip(m_dc);
    cairo_set_operator(m_dc, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_dc);
    cairo_restore(m_dc);
}

void VXCacheDC::release() {
    if (m_dc) cairo_destroy(m_dc);
    if (m_surface) cairo_surface_destroy(m_surface);
    m_dc = nullptr;
    m_surface = nullptr;
    m_width = m_height = 0;
}
