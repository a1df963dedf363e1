#pragma once
// The drawing context every view paints through: a Cairo context with the clip
// rectangle of the view being painted, the selected font and the text colour. Cairo
// draws; Pango lays out text, through one layout kept per context. VXCacheDC is a
// window's back buffer: an image surface the whole view tree is drawn into and then
// copied to the screen at once. VXTextSizeDC exists once per thread and only measures.
// Works in device pixels; callers scale by the window's DPI themselves.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/Render/VXTextLineCache.h"

class VXBitmap;
class VXBitmapMultiState;
class VXFont;
class VXFontRes;

// A pen or a brush the caller keeps over several calls.
struct VXPen {
    VXColor colour;
    float width = 1.0f;
    float dash = 0.0f;  // dash and gap length in pen widths; 0 draws a solid line
};
struct VXBrush {
    VXColor colour;
};
struct VXRectF {
    float x = 0, y = 0, w = 0, h = 0;
};
struct VXPointF {
    float x = 0, y = 0;
};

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

    // Clips drawing to the rectangle and makes it the current clip rectangle.
    void setClip(const RECT& rect);
    const RECT& getClipRect() const { return m_clip; }
    cairo_t* getDC() const { return m_dc; }

    // State for text: the font and colour later text calls use.
    const VXFontRes* selectFont(const VXFontRes* font);
    const VXFontRes* getFont() const { return m_font; }
    VXColor setTextColor(VXColor colour);
    VXColor getTextColor() const { return m_textColor; }

    // Fills and frames. A colour of 0 draws nothing (for a pen: no outline).
    void clear(VXColor colour);  // the current clip rectangle; translucent colours blend
    void fillRectA(const RECT& rect, VXColor colour);
    void drawRect(const RECT& rect, VXColor colour);
    // A pen colour of 0 takes the fill colour.
    void drawRectFill(const RECT& rect, VXColor pen, VXColor fill);
    void frameRect(const RECT& rect, VXColor colour);

    // Rounded rectangles; arcW and arcH are the corner ellipse's size.
    void drawRoundFrame(const RECT& rect, int arcW, int arcH, const VXPen& pen);
    void drawRoundRect(const RECT& rect, int arcW, int arcH, const VXBrush& brush);
    void drawRoundRect(const VXRectF& rect, float arcW, float arcH, const VXBrush& brush);
    // A horizontal gradient from c1 at left - 1 to c2 at right - 1.
    void drawRoundRect(const RECT& rect, int arcW, int arcH, VXColor c1, VXColor c2);

    // Ellipses, lines and polygons.
    void fillEllipse(const VXRectF& rect, VXColor colour);
    // The radio glyph.
    void drawEllipse(const RECT& rect, bool checked, bool hover);
    void drawLines(const VXPointF (&pts)[3], const VXPen& pen);
    void drawCloseLines(const VXPointF (&pts)[3], const VXPen& pen);
    void fillPolygon(const VXPointF (&pts)[3], const VXBrush& brush);
    // A corner of w by h turned by the angle, its first point on the left edge.
    void drawLines(int w, int h, double angle, const RECT& rect, VXColor colour);
    // A check mark: short and long arm turned by the angle, centred in the rectangle.
    void drawLines(float shortArm, float longArm, double angle, const RECT& rect, VXColor colour,
                   float penWidth);
    void drawLine(int x1, int y1, int x2, int y2, VXColor colour);

    // Images. An empty image draws nothing and writes an "assert" record.
    void drawBitmap(const VXBitmap* bitmap, const RECT& rect);
    void drawBitmap(const VXBitmap* bitmap, const RECT& dest, int sx, int sy, int sw, int sh);
    // One state image: 0 normal, 1 disabled, 2 pressed, 3 under the mouse.
    void drawBitmapState(const VXBitmapMultiState* bitmap, const RECT& rect, int state);

    // Text in the selected font and colour. drawTextW returns the text's height; with
    // DT_CALCRECT it only moves the rectangle's right and bottom edges.
    int drawTextW(const wchar_t* text, int length, RECT* rect, UINT format);
    SIZE getTextExtent(const wchar_t* text, int length);
    // The rectangle the text occupies; vertical centring and bottom alignment move it
    // within the given height.
    RECT textRect(const wchar_t* text, const RECT& rect, UINT format);
    // A right-aligned number that shrinks to fit: the last two characters stay at full
    // size, the rest drops to two thirds, or to half.
    void drawText(const wchar_t* text, const RECT& rect, const VXFont& font, int dpi);

    // Glyphs, sized from the rectangle.
    void drawCheckBox(const RECT& rect, bool checked, VXColor frame);
    void drawArrowA(const RECT& rect, VXColor colour);
    void drawArrowB(const RECT& rect, VXColor colour);
    void drawArrowRight(const RECT& rect, VXColor colour);
    void drawArrowLeft(const RECT& rect, VXColor colour);
    void fillGlyphA(const RECT& rect, VXColor colour);
    void fillGlyphB(const RECT& rect, VXColor colour);
    void fillGlyphLeft(const RECT& rect, VXColor colour);
    void fillGlyphRight(const RECT& rect, VXColor colour);
    void drawLineH(const RECT& rect, int penWidth, VXColor colour);
    void drawPolyline2(const RECT& rect, int penWidth, VXColor colour);

protected:
    static void setSource(cairo_t* cr, VXColor c);
    // The context's own layout, made on first use; null without a context.
    PangoLayout* contextLayout();
    // The context's layout with the text and the selected font; null without a context.
    PangoLayout* layoutFor(const wchar_t* text, int length);
    // The cached single line of the text in the selected font; null without a context.
    PangoLayout* lineFor(const wchar_t* text, int length, PangoRectangle* logical);
    const PangoFontDescription* selectedDescription() const;
    // Aligns and draws (or, with DT_CALCRECT, measures) a laid-out text in the rectangle.
    int placeText(PangoLayout* layout, const PangoRectangle& logical, bool wrapped, RECT* rect,
                  UINT format);
    void strokePath(const VXPen& pen);
    void arrowPoints(const RECT& rect, int kind, VXPointF (&pts)[3]) const;

    cairo_t* m_dc = nullptr;
    RECT m_clip;
    const VXFontRes* m_font = nullptr;
    VXColor m_textColor{0, 0, 0};

private:
    PangoLayout* m_layout = nullptr;  // made on first text call, kept for the context
    const PangoFontDescription* m_layoutDesc = nullptr;  // what the layout was given last
    std::string m_utf8;               // conversion buffer of the layout's text
    VXTextLineCache m_lines;          // laid out in the layout's context
};

class VXCacheDC : public VXDC {
public:
    VXCacheDC() = default;
    ~VXCacheDC() override;

    using VXDC::clear;
    bool hasDC() const { return m_dc != nullptr; }
    // Makes the buffer at least this large. It never shrinks: a smaller request only
    // resets the clip and keeps the pixels; a larger one rebuilds it cleared.
    bool resize(int width, int height);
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

// The calling thread's measuring context, made on first use.
class VXTextSizeDC : public VXDC {
public:
    static VXTextSizeDC& get();
    ~VXTextSizeDC() override;

private:
    VXTextSizeDC();
    cairo_surface_t* m_surface = nullptr;
};

// Text drawn by every context the same way on every machine: grey antialiasing, no
// hinting, so pictures repeat.
void vxApplyFontOptions(PangoContext* context);
