// The drawing context, fonts and images: the edges of what each promises.

#include <cairo.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Render/VXTextLineCache.h"
#include "Include/VXFunctions.h"

namespace {

// A white image surface with a context over it.
struct Canvas {
    // The initialisers lean on one another: the context needs the surface, and the drawing context
    // needs cr. A new ARGB32 surface starts fully transparent, so the constructor paints it opaque
    // white to give allWhite() and the blending tests a known background.
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)), dc(cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // cairo_create took its own reference to the surface, so the context and the surface each need
    // their own release.
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // (red, green, blue, alpha) of one pixel, un-premultiplied for opaque pixels.
    VXColor at(int x, int y) {
        // Cairo may still hold back drawing; the flush makes the memory current before it is read
        // directly.
        cairo_surface_flush(surface);
        // The stride counts bytes and may be larger than four times the width, so the row offset
        // is added to the byte pointer before the cast to pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                            y * cairo_image_surface_get_stride(surface));
        // ARGB32 is one native-endian 32-bit value with alpha in the top byte: 0xFFFF0000 comes
        // apart as red 255, green 0, blue 0, alpha 255.
        uint32_t p = row[x];
        return VXColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24));
    }
    bool allWhite() {
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
                if (!(at(x, y) == VXColor(255, 255, 255))) return false;
        return true;
    }
    // The byte count comes from this surface alone, so both canvases must have been created with
    // the same size. The comparison is exact: one differing antialiased pixel makes it false.
    bool samePixels(Canvas& other) {
        cairo_surface_flush(surface);
        cairo_surface_flush(other.surface);
        const size_t n = size_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface);
        return std::memcmp(cairo_image_surface_get_data(surface), cairo_image_surface_get_data(other.surface), n) == 0;
    }

    // Members are initialised in the order declared here, whatever the constructor lists. Moving
    // cr above surface, or dc above cr, would build one from a handle not yet set.
    cairo_surface_t* surface;
    cairo_t* cr;
    VXDC dc;
};

const VXColor kRed(255, 0, 0);

class RenderTest : public vxtest::UIFixture {};

TEST_F(RenderTest, ColourZeroDrawsNothing) {
    // One canvas takes all the calls with colour 0, and a single check follows. Whatever any of
    // them drew would still be there, because none of the later ones paints it white again.
    Canvas c(20, 20);
    const RECT r{2, 2, 18, 18};
    c.dc.drawRect(r, VXColor());
    c.dc.fillRectA(r, VXColor());
    c.dc.frameRect(r, VXColor());
    c.dc.drawRoundFrame(r, 9, 9, VXPen{VXColor(), 1.0f});
    c.dc.drawRoundRect(r, 9, 9, VXBrush{VXColor()});
    c.dc.fillEllipse({2, 2, 16, 16}, VXColor());
    c.dc.drawLine(0, 5, 20, 5, VXColor());
    c.dc.clear(VXColor());
    EXPECT_TRUE(c.allWhite());

    // A pen colour of 0 outlines with the fill colour.
    c.dc.drawRectFill(r, VXColor(), kRed);
    // The rectangle runs from 2 to 18, so its first covered pixel is 2 and its last is 17; the two
    // opposite corners show that the outline reaches both ends.
    EXPECT_EQ(c.at(2, 2), kRed);
    EXPECT_EQ(c.at(17, 17), kRed);
    EXPECT_EQ(c.at(18, 18), VXColor(255, 255, 255));  // right and bottom are exclusive
}

TEST_F(RenderTest, ClearReplacesWhenOpaqueAndBlendsWhenTranslucent) {
    Canvas c(10, 10);
    // The clip covers only the left half, so one canvas shows both the cleared area and the
    // untouched area beside it.
    c.dc.setClip({0, 0, 5, 10});
    c.dc.clear(VXColor(0, 0, 0, 127));
    const VXColor blended = c.at(1, 1);
    EXPECT_EQ(blended.a, 255);
    // Black at alpha 127 leaves 255 × (255 − 127) / 255 = 128 of the white; the tolerance of 1
    // allows for rounding.
    EXPECT_NEAR(blended.r, 128, 1);  // half black over white, not black
    EXPECT_EQ(c.at(6, 1), VXColor(255, 255, 255));  // outside the clip rectangle
    c.dc.clear(VXColor(0, 0, 255));
    EXPECT_EQ(c.at(1, 1), VXColor(0, 0, 255));

    VXDC none;  // no surface: nothing to clear, one record
    vxtest::AssertCounter asserts;
    none.clear(kRed);
    none.clear();
    // One record from each of the two calls, with a given colour and with the default argument.
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(RenderTest, BackBufferOnlyGrows) {
    VXCacheDC cache;
    EXPECT_FALSE(cache.resize(0, 10));  // a zero dimension: nothing
    EXPECT_FALSE(cache.hasDC());
    ASSERT_TRUE(cache.resize(100, 50));
    // The red corner marks the buffer: later reads of its first pixel tell whether the contents
    // were kept or started anew.
    cache.fillRectA({0, 0, 10, 10}, kRed);
    // A clip smaller than the buffer is set so that its reset by the next resize can be seen.
    cache.setClip({0, 0, 5, 5});
    cairo_surface_t* before = cache.surface();

    ASSERT_TRUE(cache.resize(40, 30));  // smaller: same buffer, pixels kept, clip reset
    // The address alone is compared. An unchanged surface means that no new buffer was made, and
    // the size therefore stays 100 by 50 although 40 by 30 was asked for.
    EXPECT_EQ(cache.surface(), before);
    EXPECT_EQ(cache.getWidth(), 100);
    EXPECT_EQ(cache.getHeight(), 50);
    EXPECT_EQ(cache.getClipRect(), (RECT{0, 0, 100, 50}));
    cairo_surface_flush(cache.surface());
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cache.surface())), 0xFFFF0000u);

    ASSERT_TRUE(cache.resize(120, 10));  // one dimension grows: rebuilt at the largest
    EXPECT_EQ(cache.getWidth(), 120);
    // Each dimension keeps its own maximum: the width comes from the request, max(100, 120), and
    // the height from the old buffer, max(50, 10).
    EXPECT_EQ(cache.getHeight(), 50);
    cairo_surface_flush(cache.surface());
    // A rebuilt buffer begins transparent; the red corner is not carried over.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cache.surface())), 0u);
}

TEST_F(RenderTest, NumbersShrinkOnlyWhenLongerThanTwoAndTooWide) {
    VXFont font(L"Arial", 14, 400);
    // Both conditions must hold for a number to shrink. "98" is too wide for 4 pixels but has only
    // two characters, "3456" is long enough but fits in 200, and "12345678" in 30 pixels meets
    // both.
    struct Case {
        const wchar_t* text;
        int width;
        bool shrinks;
    } cases[] = {{L"98", 4, false}, {L"7", 1, false}, {L"3456", 200, false}, {L"12345678", 30, true}};
    for (const Case& k : cases) {
        // The same text is drawn twice, once by the call that may shrink it and once at the plain
        // size. With font and rectangle equal, a difference in pixels means that the text was
        // shrunk.
        Canvas shrinking(220, 24), plain(220, 24);
        const RECT r{0, 0, k.width, 24};
        for (Canvas* c : {&shrinking, &plain}) c->dc.selectFont(font.getFont(96));
        shrinking.dc.drawText(k.text, r, font, 96);
        // drawTextW takes its rectangle by pointer, so it is given a copy.
        RECT p = r;
        plain.dc.drawTextW(k.text, -1, &p, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        EXPECT_EQ(!shrinking.samePixels(plain), k.shrinks) << k.width;
    }
}

TEST_F(RenderTest, TextRectIsCentredVerticallyAtTheTextsHeight) {
    Canvas c(100, 40);
    VXFont font(L"黑体", 14, 400);
    c.dc.selectFont(font.getFont(96));
    // The height of one Chinese character in this font is the expected line height, so the test
    // doesn't depend on which font the system supplies.
    const int h = font.getFont(96)->getCJKCharSize().cy;
    RECT r = c.dc.textRect(L"中", {0, 0, 100, 40}, DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(rectHeight(r), h);
    EXPECT_EQ(r.top, (40 - h) / 2);
    // Null and empty text both give back the rectangle they were passed, with no centring.
    EXPECT_EQ(c.dc.textRect(nullptr, {1, 2, 3, 4}, 0), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(c.dc.textRect(L"", {1, 2, 3, 4}, 0), (RECT{1, 2, 3, 4}));
}

// A strip image of `states` columns of `w` pixels in distinct colours.
std::string writeStrip(const vxtest::TempDir& dir, const char* name, int states, int w, int extra = 0) {
    // The extra columns make the width a poor multiple of the state count: 3 states of 10 with −1
    // give 29 pixels, 4 states of 20 with 1 give 81.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, states * w + extra, 4);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < states; ++i) {
        // Red rises and blue falls by a quarter per column: column 0 is pure blue, column 2 is
        // half red and half blue.
        cairo_set_source_rgb(cr, i * 0.25, 0, 1 - i * 0.25);
        // With a negative extra the last column is cut by the surface's edge; with a positive one
        // the remaining columns stay transparent.
        cairo_rectangle(cr, i * w, 0, w, 4);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::string file = (dir / name).string();
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    return file;
}

TEST_F(RenderTest, StateImagesPickTheirStrip) {
    vxtest::TempDir dir;
    // At 29 pixels this image does not divide evenly by its three states, yet each state must
    // still show its own colour.
    auto three = VXBitmapMultiState::create(to_wide(writeStrip(dir, "three.png", 3, 10, -1)), 3);
    auto four = VXBitmapMultiState::create(to_wide(writeStrip(dir, "four.png", 4, 10)), 4);
    ASSERT_TRUE(three && four);
    // The colour expected of a strip, rounded to the nearest byte: strip 1 gives red 63.75 → 64
    // and blue 191.25 → 191.
    auto stripColour = [](int i) { return VXColor(uint8_t(i * 0.25 * 255 + 0.5), 0, uint8_t((1 - i * 0.25) * 255 + 0.5)); };
    // State numbers are not strip numbers: state 3 takes the second strip, and state 1 takes the
    // fourth where there is one. The unknown state 9 falls back to the first strip.
    struct Case {
        VXBitmapMultiState* image;
        int state, strip;
    } cases[] = {{three.get(), 0, 0}, {three.get(), 3, 1}, {three.get(), 2, 2},
                 {three.get(), 1, 0},  // disabled without a fourth image: the normal one
                 {four.get(), 1, 3},   {four.get(), 9, 0}};
    for (const Case& k : cases) {
        Canvas c(4, 4);
        c.dc.drawBitmapState(k.image, {0, 0, 4, 4}, k.state);
        // The middle of the target is sampled, away from edges where scaling could mix
        // neighbouring colours; the tolerance of 2 covers the remaining rounding.
        const VXColor got = c.at(2, 2), want = stripColour(k.strip);
        EXPECT_NEAR(got.r, want.r, 2) << k.state;
        EXPECT_NEAR(got.b, want.b, 2) << k.state;
    }
}

TEST_F(RenderTest, FontsAreSharedAndScaledHalfAwayFromZero) {
    VXFont a(L"黑体", 14, 400), b(L"黑体", 14, 400);
    // Equal pointers show that two separately made fonts of the same face, height and weight share
    // one resource for each DPI.
    EXPECT_EQ(a.getFont(96), b.getFont(96));
    EXPECT_EQ(a.getFont(144), b.getFont(144));
    EXPECT_NE(a.getFont(96), a.getFont(144));
    // The size is height × dpi / 96, with halves rounded away from zero: 13 at 144 is 19.5 → 20,
    // and −13 gives −19.5 → −20, not −19.
    struct Case {
        int16_t height;
        int dpi;
        int16_t pixels;
    } cases[] = {{14, 144, 21}, {13, 144, 20}, {15, 144, 23}, {14, 120, 18}, {9, 96, 9}, {-13, 144, -20}};
    for (const Case& k : cases) EXPECT_EQ(fontPixelSize(k.height, k.dpi), k.pixels) << k.height << "@" << k.dpi;

    // A copy shares what the original created.
    VXFont copy = a;
    EXPECT_EQ(copy.getFont(144), a.getFont(144));

    // "中" and "8" are measured once and kept.
    VXFontRes* f = a.getFont(96);
    SIZE cjk = f->getCJKCharSize();
    EXPECT_GT(cjk.cx, 0);
    EXPECT_EQ(f->getCJKCharSize(), cjk);
    EXPECT_GT(f->getDigitSize().cx, 0);
    EXPECT_LT(f->getDigitSize().cx, cjk.cx);
    EXPECT_EQ(f->getTextSize(nullptr, -1), (SIZE{0, 0}));
    EXPECT_EQ(f->getTextSize(L"abc", 0), (SIZE{0, 0}));
    // A length of −1 measures up to the terminator, while a positive length cuts the text: two
    // characters of "abc" measure the same as "ab".
    EXPECT_EQ(f->getTextSize(L"ab", -1), f->getTextSize(L"abc", 2));
}

TEST_F(RenderTest, FaceNamesAreCutAt31Characters) {
    const std::wstring face40(40, L'x');
    VXFont f(face40, 14, 400);
    EXPECT_EQ(std::wcslen(f.face()), 31u);
    // Exactly 31 characters is the longest name that is kept whole.
    VXFont exact(std::wstring(31, L'y'), 14, 400);
    EXPECT_EQ(std::wcslen(exact.face()), 31u);
    // The font resource carries the cut name too, not just the VXFont that made it.
    EXPECT_STREQ(f.getFont(96)->face(), std::wstring(31, L'x').c_str());
}

TEST_F(RenderTest, ImagesAreSharedWhileHeldAndDecodedAgainAfter) {
    vxtest::TempDir dir;
    const std::wstring file = to_wide(writeStrip(dir, "one.png", 1, 8));
    auto first = VXBitmap::create(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(VXBitmap::create(file), first);
    // A weak pointer watches the image without keeping it alive, so it expires with the last
    // owner. A strong reference left in the manager would keep it from expiring.
    std::weak_ptr<VXBitmap> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());  // the manager holds only a weak entry
    auto again = VXBitmap::create(file);
    ASSERT_TRUE(again);
    // The image's width after the second load shows that a real image came back, not the remains
    // of the expired entry.
    EXPECT_EQ(again->getWidth(), 8);
    EXPECT_EQ(bitmapWidth(nullptr), 0);
}

TEST_F(RenderTest, FourStatesOf81PixelsAre20Wide) {
    vxtest::TempDir dir;
    auto image = VXBitmapMultiState::create(to_wide(writeStrip(dir, "wide.png", 4, 20, 1)), 4);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), 81);
    const std::vector<RECT> want = {{0, 0, 20, 4}, {20, 0, 40, 4}, {40, 0, 60, 4}, {60, 0, 80, 4}};
    // 81 / 4 is 20 in whole pixels, and the column left over belongs to no state.
    EXPECT_EQ(image->stateRects(), want);
    // A state count of 0 still loads the image but gives no rectangles.
    auto none = VXBitmapMultiState::create(to_wide(writeStrip(dir, "zero.png", 1, 5)), 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->stateRects().empty());
}

TEST_F(RenderTest, MissingImageIsQuietAndABrokenOneIsRecorded) {
    vxtest::TempDir dir;
    std::ofstream(dir / "empty.png").close();
    // The text opens like a PNG signature but has no valid image after it, so the file is found
    // and then fails to decode.
    std::ofstream(dir / "corrupt.png") << "\x89PNG not really";
    struct Case {
        const char* name;
        uint64_t records;
    } cases[] = {{"missing.png", 0}, {"empty.png", 1}, {"corrupt.png", 1}};
    for (const Case& k : cases) {
        // A fresh counter for each file keeps the records of one case out of the next.
        vxtest::AssertCounter asserts;
        EXPECT_EQ(VXBitmap::create(to_wide((dir / k.name).string())), nullptr) << k.name;
        EXPECT_EQ(asserts.delta(), k.records) << k.name;
    }
    // Drawing an empty image is a broken precondition.
    Canvas c(4, 4);
    vxtest::AssertCounter asserts;
    c.dc.drawBitmap(nullptr, {0, 0, 4, 4});
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(c.allWhite());
}

}  // namespace

namespace {

// A cached line is drawn from its kept glyphs where its ink fits the rectangle, and
// by Pango where it does not: either way the pixels are Pango's own, drawn at the
// place the text's rectangle gives, clipped to the rectangle.
TEST_F(RenderTest, CachedLinesDrawPangosPixels) {
    struct Case {
        const wchar_t* text;
        int dpi;
        UINT align;
        RECT rect;
    } cases[] = {
        {L"3412.6", 96, DT_CENTER, {3, 2, 90, 30}},        // a number in a wide cell
        {L"-12,345.00", 144, DT_RIGHT, {1, 3, 200, 45}},   // larger, another DPI, at the right edge
        {L"卖 平今 ag2606", 96, DT_CENTER, {0, 0, 160, 28}},  // Chinese beside Latin: runs in two fonts
        {L"投机", 144, DT_CENTER, {5, 1, 77, 44}},
        {L"-12,345.00", 96, DT_RIGHT, {10, 2, 40, 30}},    // cut by the rectangle: Pango and the clip
        {L"a\u0378b", 96, DT_LEFT, {0, 0, 100, 28}},      // a character no font has: Pango's box
        {L"   ", 96, DT_LEFT, {0, 0, 100, 28}},           // no ink
    };
    VXFont font(L"Arial", 12, 400);
    for (const Case& k : cases) {
        const UINT format = k.align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        Canvas drawn(220, 50), want(220, 50);
        // Twice, the second time over other text in another colour, as cells repaint.
        drawn.dc.selectFont(font.getFont(k.dpi));
        // The second pass draws over the first one's antialiased edges, so the result depends on
        // both colours. The reference below repeats the same two passes in the same order.
        for (VXColor colour : {VXColor(0, 0, 255), VXColor(200, 30, 30)}) {
            drawn.dc.setTextColor(colour);
            RECT r = k.rect;
            drawn.dc.drawTextW(k.text, -1, &r, format);
        }
        // The reference: a fresh layout shown by Pango at the place the text's
        // rectangle gives, clipped to the rectangle.
        want.dc.selectFont(font.getFont(k.dpi));
        const RECT at = want.dc.textRect(k.text, k.rect, format);
        PangoLayout* layout = pango_cairo_create_layout(want.cr);
        vxApplyFontOptions(pango_layout_get_context(layout));
        // The layout must be told that its context's options changed, or it could keep results
        // computed under the old ones.
        pango_layout_context_changed(layout);
        pango_layout_set_font_description(layout, font.getFont(k.dpi)->description());
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        const std::string utf8 = to_utf8String(k.text);
        pango_layout_set_text(layout, utf8.c_str(), -1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        for (VXColor colour : {VXColor(0, 0, 255), VXColor(200, 30, 30)}) {
            // cairo_clip can only narrow the current clip, so each pass saves the state and
            // restores it afterwards.
            cairo_save(want.cr);
            cairo_rectangle(want.cr, k.rect.left, k.rect.top, rectWidth(k.rect), rectHeight(k.rect));
            cairo_clip(want.cr);
            cairo_set_source_rgba(want.cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1);
            // Pango draws from the layout's origin, while textRect gives the logical box.
            // Subtracting the box's own offset puts its top left corner exactly at that place.
            cairo_move_to(want.cr, at.left - logical.x, at.top - logical.y);
            pango_cairo_show_layout(want.cr, layout);
            cairo_restore(want.cr);
        }
        g_object_unref(layout);
        EXPECT_TRUE(drawn.samePixels(want)) << utf8 << " at " << k.dpi;
    }
}

TEST_F(RenderTest, LineCacheIsBoundedAndMeasuresAsAFreshLayout) {
    VXTextLineCache cache;
    // The default font map belongs to Pango and is not released here; the context made from it is,
    // at the end.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    vxApplyFontOptions(ctx);
    VXFont font(L"Arial", 14, 400);
    const PangoFontDescription* desc = font.getFont(96)->description();
    // Each number is a new text, so the cache gets a new line every round. Its size is checked
    // after each one, which shows that the limit holds at every moment and not just at the end.
    for (int i = 0; i < 3000; ++i) {
        const std::string text = std::to_string(3400.5 + i);
        PangoRectangle cached;
        cache.get(ctx, desc, text, &cached);
        ASSERT_LE(cache.size(), VXTextLineCache::kMaxLines);
        // A fresh layout is built only for every 500th text, six in all, to keep the test quick.
        if (i % 500 != 0) continue;
        PangoLayout* fresh = pango_layout_new(ctx);
        pango_layout_set_font_description(fresh, desc);
        pango_layout_set_text(fresh, text.c_str(), -1);
        PangoRectangle want;
        pango_layout_get_pixel_extents(fresh, nullptr, &want);
        EXPECT_EQ(cached.width, want.width) << text;
        EXPECT_EQ(cached.height, want.height) << text;
        g_object_unref(fresh);
    }
    cache.clear();
    g_object_unref(ctx);
    // A text with a line feed is measured as two lines, not from the one-line cache.
    Canvas c(10, 10);
    c.dc.selectFont(font.getFont(96));
    EXPECT_GT(c.dc.getTextExtent(L"1\n2", -1).cy, c.dc.getTextExtent(L"12", -1).cy);
}

}  // namespace
