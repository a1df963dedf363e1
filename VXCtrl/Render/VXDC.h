#pragma once
// The drawing context every view paints through: a Cairo context with the clip
// rectangle of the view being painted. VXCacheDC is a window's back buffer: an image
// surface the whole view tree is drawn into and then copied to the screen at once.
// Works in device pixels; callers scale by the window's DPI themselves.

#include <cairo.h>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXColor.h"

class VXDC {
public:
    explicit VXDC(cairo_t* cr = nullptr);
    virtual ~VXDC();
    VXDC(const VXDC&) = delete;
    VXDC& operator=(const VXDC&) = delete;

    // Removes the clip; the clip rectangle becomes the whole surface.
    virtual void resetClip();
    // Clears the whole surface; a plain context cannot and writes an "assert" record.
    virtual void clear();
    virtual void release();
    virtual int getWidth() const;
    virtual int getHeight() const;

    // Fills the current clip rectangle; colour 0 draws nothing.
    void clear(VXColor colour);
    // Clips drawing to the rectangle and makes it the current clip rectangle.
    void setClip(const RECT& rect);
    const RECT& getClipRect() const { return m_clip; }
    cairo_t* getDC() const { return m_dc; }

protected:
    static void setSource(cairo_t* cr, VXColor c);

    cairo_t* m_dc = nullptr;
    RECT m_clip;
};

class VXCacheDC : public VXDC {
public:
    VXCacheDC() = default;
    ~VXCacheDC() override;

    using VXDC::clear;
    bool hasDC() const { return m_dc != nullptr; }
    // (Re)creates the buffer at the size; its pixels start cleared.
    bool create(int width, int height);
    void clear() override { clearAll(); }
    void clearAll();
    void release() override;
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    cairo_surface_t* surface() const { return m_surface; }

private:
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0, m_height = 0;
};
