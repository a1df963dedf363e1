// Fonts as the program resolves them through the project's fontconfig file, and text
// painted headless at 96 and 144 DPI against reference images.

#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/SampleTextView.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/Render/VXFont.h"

namespace {

// The face that fontconfig, through the environment of this process, gives for a name.
std::string resolvedFamily(const char* name) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    // Not from_string: it would read "Roman" of "Times New Roman" as a style.
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, name);
    PangoFont* font = pango_font_map_load_font(map, ctx, desc);
    std::string family;
    if (font) {
        PangoFontDescription* got = pango_font_describe(font);
        family = pango_font_description_get_family(got);
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    g_object_unref(ctx);
    return family;
}

TEST(FontConfigTest, FaceNamesOfThemesResolveToTheShippedFonts) {
    ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr) << "tests run with the project's file";
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {{"黑体", "WenQuanYi Zen Hei"},   {"宋体", "WenQuanYi Zen Hei Mono"},
                 {"微软雅黑", "WenQuanYi Zen Hei"}, {"Arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}};
    for (const Case& c : cases) EXPECT_EQ(resolvedFamily(c.name), c.family) << c.name;

    // The command-line tool reads the same file.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("fc-match 黑体", "r"), ::pclose);
    ASSERT_TRUE(pipe);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    EXPECT_NE(std::string(line).find("WenQuanYi Zen Hei"), std::string::npos) << line;
}

// Bad input: a face that is not installed falls back to fontconfig's default, named
// once in the log however often and at whatever size it is made; the themes' faces,
// installed or mapped by the project's rules, are never named.
TEST(FontConfigTest, AMissingFaceIsNamedOnceInTheLog) {
    vxtest::LogCapture log;
    for (int16_t size : {12, 14, 12}) {
        VXFontRes missing(L"NoSuchFace Vx", size, 400);
        EXPECT_FALSE(missing.getTextSize(L"8") == (SIZE{0, 0}));  // still drawn, in the fallback
    }
    for (const wchar_t* face : {L"黑体", L"宋体", L"微软雅黑", L"Arial", L"Times New Roman", L"sans-serif"})
        VXFontRes shipped(face, 14, 400);
    EXPECT_EQ(log.count("font \"NoSuchFace Vx\" is not installed; its text is drawn in"), 1u) << log.text();
    EXPECT_EQ(log.count("is not installed"), 1u) << log.text();
}

// Width in pixels of a line laid out in a face at 12 px.
int lineWidth(const char* family, const char* utf8) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, utf8, -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(ctx);
    return w;
}

// The statements' face keeps the broker's columns: a CJK character is two cells, every
// ASCII character one, so lines of the same cell count end at the same pixel.
TEST(FontConfigTest, FixedWidthFaceLaysCjkInTwoCellsAndAsciiInOne) {
    const char* const lines[] = {"期初结存 Balance b/f：", "出 入 金 Deposit/W：  ", "|  合约  |   1000.00 |",
                                 "| ag2606 |      0.00 |", "----------------------"};
    const int width = lineWidth("宋体", lines[4]);
    ASSERT_GT(width, 0);
    for (const char* line : lines) EXPECT_EQ(lineWidth("宋体", line), width) << line;
    // The proportional face does not: the check above is not vacuous.
    EXPECT_NE(lineWidth("黑体", "| ag2606 |      0.00 |"), lineWidth("黑体", "----------------------"));
}

class TextPaintTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TextPaintTest, TextInHeiTiMatchesTheReference) {
    const uint32_t dpi = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    vxtest::SampleTextView root;
    VXWnd wnd(L"text", 0u, &root);
    const int32_t w = 120 * dpi / 96, h = 24 * dpi / 96;
    wnd.show(nullptr, rect(100, 100, 100 + w, 100 + h), 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    EXPECT_EQ(wnd.getDpiX(), dpi);
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "text-" + std::to_string(dpi)));
}

INSTANTIATE_TEST_SUITE_P(Dpi, TextPaintTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
