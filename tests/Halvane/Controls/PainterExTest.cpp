// The main-contract mark, painted into an image and probed pixel by pixel:
// where it starts behind the text in each alignment, that kind 0 draws
// nothing, and that the cell's right edge cuts it.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "Halvane/Controls/PainterEx.h"
#include "Halvane/Controls/Themes.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

class PainterExTest : public vxtest::UIFixture {
protected:
    PainterExTest() {
        MainThemes::load(theme, "/nonexistent/Themes.json");
        EXPECT_TRUE(dc.resize(kW, kH));
        dc.clear(VXColor(255, 255, 255));
        dc.selectFont(textFont.getFont(96));
        dc.setTextColor(VXColor(0, 0, 0));
    }
    void TearDown() override {
        MainThemes::release(theme);
        UIFixture::TearDown();
    }
    // A pixel of the mark's colour (red, 255 95 87 blended into white).
    bool markAt(int x, int y) {
        const uint32_t p = vxtest::pixel(dc.surface(), x, y);  // 0xAARRGGBB
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
        return r - g > 60;
    }
    // The first column holding a mark pixel, from x on.
    std::optional<int> firstMarkColumn(int from = 0) {
        for (int x = from; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                if (markAt(x, y)) return x;
        return std::nullopt;
    }
    int textWidth(const wchar_t* text) { return dc.getTextExtent(text, -1).cx; }
    void mark(const RECT& cell, uint8_t align, uint8_t kind) {
        drawMaster(dc, L"rb2509", cell, align, markFont.getFont(96), kind, textFont.getFont(96));
    }

    static constexpr int kW = 240, kH = 30;
    std::unique_ptr<MainThemes> theme;
    VXCacheDC dc;
    VXFont textFont{L"黑体", 14, 400};
    VXFont markFont{L"黑体", 10, 400};
};

// One pixel after the text as each alignment places it; a right-aligned
// text ends at the cell's edge and leaves the mark no room.
TEST_F(PainterExTest, MarkStartsOnePixelAfterTheAlignedText) {
    const int w = textWidth(L"rb2509");
    dc.clear(VXColor(255, 255, 255));
    mark({10, 0, 230, kH}, 2, kMarkMain);
    EXPECT_FALSE(firstMarkColumn().has_value());
    struct Case {
        uint8_t align;
        int textLeft;
    } cases[] = {{1, 10}, {0, 10 + (220 - w) / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        dc.clear(VXColor(255, 255, 255));
        mark({10, 0, 230, kH}, c.align, kMarkMain);
        const std::optional<int> first = firstMarkColumn();
        ASSERT_TRUE(first.has_value());
        const int start = c.textLeft + w + 1;
        EXPECT_GE(*first, start);
        EXPECT_LE(*first, start + 3);  // the glyph's own bearing
    }
}

// Kind 0 draws nothing and leaves the text colour; an unknown kind only records.
TEST_F(PainterExTest, KindZeroAndUnknownKindsDrawNothing) {
    mark({10, 0, 230, kH}, 1, kMarkNone);
    EXPECT_FALSE(firstMarkColumn().has_value());
    EXPECT_EQ(dc.getTextColor(), VXColor(0, 0, 0));
    vxtest::LogCapture log;
    mark({10, 0, 230, kH}, 1, 3);
    EXPECT_FALSE(firstMarkColumn().has_value());
    EXPECT_TRUE(log.has("drawMaster"));
    // The second mark kind draws.
    mark({10, 0, 230, kH}, 1, kMarkSecond);
    EXPECT_TRUE(firstMarkColumn().has_value());
}

// A text that fills its cell leaves the mark a sliver, cut at the cell's edge.
TEST_F(PainterExTest, MarkIsCutAtTheCellEdge) {
    const int w = textWidth(L"rb2509");
    const RECT cell{10, 0, 10 + w + 4, kH};
    mark(cell, 1, kMarkMain);
    const std::optional<int> first = firstMarkColumn();
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 10 + w + 1);
    EXPECT_FALSE(firstMarkColumn(cell.right).has_value());
    // The whole mark is wider than that.
    dc.clear(VXColor(255, 255, 255));
    mark({10, 0, 230, kH}, 1, kMarkMain);
    EXPECT_TRUE(firstMarkColumn(cell.right).has_value());
}

}  // namespace
