// Glyph buttons and the rounded text looks, painted headless: where their shapes land
// at both resolutions, and which colour a disabled glyph takes.

#include <algorithm>
#include <optional>

#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// The disabled ink is really a green, so that the two inks differ from white in different
// channels. Half-covered edge pixels can still be told apart: blue over white gives about (127,
// 127, 255), green over white about (127, 227, 127).
constexpr VXColor kPaper(255, 255, 255), kInk(0, 0, 255), kGrey(0, 200, 0);

// The box of the pixels whose blue (ink) or green (disabled ink) stands out.
struct Box {
    // The limits start inverted, so the first pixel found sets all four through min and max. Right
    // and bottom are the last inked pixel, not one past it: ink all over a 40 × 30 view gives 39
    // and 29.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

class ButtonGlyphTest : public vxtest::UIFixture {
public:
    ButtonGlyphTest() {
        // The same paper in all four states keeps a change of background from being counted as
        // ink.
        style.background = style.bkHot = style.bkPressed = style.bkDisabled = kPaper;
        style.text = style.indicator = kInk;
        style.textDisabled = style.indicatorDisabled = kGrey;
        style.font = VXFont(L"黑体", 14, 400);
    }
    void TearDown() override {
        close();
        UIFixture::TearDown();
    }
    // The window was built on root's raw pointer, so it has to go before root. The check for null
    // serves the first show, which calls this with nothing open.
    void close() {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        root.reset();
    }
    // Shows the button alone in a window at the DPI, `w` × `h` pixels.
    template <class B>
    B* show(uint32_t dpi, int w, int h) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        close();
        root = std::make_unique<VXUIBase>();
        wnd = std::make_unique<VXWnd>(L"glyph", root.get());
        B* b = root->addNewChild<B>(root.get(), nullptr);
        b->setButtonStyle(&style);
        // A fatal ASSERT needs a function returning void, so a failure here is recorded and the
        // set-up goes on.
        EXPECT_TRUE(wnd->show(0));
        root->setRect({0, 0, w + 20, h + 20});
        b->setRect({0, 0, w, h});
        return b;
    }
    void paint() {
        wnd->getRoot()->repaint();
        hp->dispatchPending();
    }
    uint32_t at(int x, int y) {
        cairo_surface_t* s = hp->surface(wnd->getHWND());
        if (x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s)) {
            ADD_FAILURE() << "outside the painted surface " << cairo_image_surface_get_width(s) << "x"
                          << cairo_image_surface_get_height(s);
            return 0;
        }
        return vxtest::pixel(s, x, y);
    }
    bool inked(int x, int y, bool grey = false) {
        const uint32_t p = at(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // White has equal channels and fails both tests. Full blue gives b - r = 255; the disabled
        // green gives 200 for both differences, and neither ink passes the other's test.
        return grey ? g - r > 60 && g - b > 60 : b - r > 60;
    }
    Box inkBox(int w, int h, bool grey = false) {
        Box box;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inked(x, y, grey)) {
                    box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    template <class B>
    VXButtonView* make() {
        return show<B>(96, 24, 24);
    }

    ButtonStyle style;
    std::unique_ptr<VXUIBase> root;
    std::unique_ptr<VXWnd> wnd;
};

TEST_F(ButtonGlyphTest, RestoreGlyphOffsetsItsBackSquareByTwoUnits) {
    // The glyph is centred in whole pixels: (30 - 11) / 2 gives 9 and (45 - 17) / 2 gives 14.
    struct Case {
        uint32_t dpi;
        int side;       // view, pixels
        int x, y, s;    // the glyph square and the offset
    } cases[] = {
        {96, 30, 9, 9, 2},     // d = 11
        {144, 45, 14, 14, 3},  // d = 17, offset 2 × 1.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        auto* b = show<ButtonMax>(c.dpi, c.side, c.side);
        b->setChecked(true);
        paint();
        // The back square's top edge starts s to the right; the front one's s lower.
        EXPECT_TRUE(inked(c.x + c.s, c.y));
        EXPECT_FALSE(inked(c.x + c.s - 1, c.y));
        EXPECT_TRUE(inked(c.x, c.y + c.s));
        EXPECT_FALSE(inked(c.x, c.y + c.s - 1));
        // Inside the front square nothing of the back one shows.
        EXPECT_FALSE(inked(c.x + c.s + 1, c.y + c.s + 1));
        // Unchecked there is one square with its corner at (x, y), a spot the two offset squares
        // leave blank.
        b->setChecked(false);
        paint();
        EXPECT_TRUE(inked(c.x, c.y));
    }
}

TEST_F(ButtonGlyphTest, AddButtonCircleFillsTheViewOrItsDiameter) {
    // Diameter 0 takes the whole 40 × 30 view. Diameter 20 is centred: (40 - 20) / 2 = 10 to 29
    // across and (30 - 20) / 2 = 5 to 24 down.
    struct Case {
        int diameter;
        Box want;
    } cases[] = {
        {0, {0, 0, 39, 29}},
        {20, {10, 5, 29, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diameter);
        auto* b = show<ButtonAdd>(96, 40, 30);
        b->setDiameter(c.diameter);
        paint();
        const Box got = inkBox(40, 30);
        EXPECT_NEAR(got.left, c.want.left, 1);
        EXPECT_NEAR(got.top, c.want.top, 1);
        EXPECT_NEAR(got.right, c.want.right, 1);
        EXPECT_NEAR(got.bottom, c.want.bottom, 1);
    }
}

// Spin strokes turn grey while disabled; the triangles keep their colour.
TEST_F(ButtonGlyphTest, DisabledGlyphColourOfEachKind) {
    struct Case {
        const char* kind;
        VXButtonView* (ButtonGlyphTest::*make)();
        bool greyWhenDisabled;
    } cases[] = {
        {"minus", &ButtonGlyphTest::make<ButtonDec>, true},
        {"plus", &ButtonGlyphTest::make<ButtonInc>, true},
        {"up", &ButtonGlyphTest::make<ButtonIncUp>, false},
        {"down", &ButtonGlyphTest::make<ButtonDecDown>, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        VXButtonView* b = (this->*c.make)();
        b->disable();
        paint();
        // Both inks are checked, so a glyph drawn partly in each colour fails as well.
        EXPECT_EQ(!inkBox(24, 24, true).empty(), c.greyWhenDisabled);
        EXPECT_EQ(!inkBox(24, 24, false).empty(), !c.greyWhenDisabled);
    }
}

TEST_F(ButtonGlyphTest, NarrowVerticalButtonStacksItsTextCentred) {
    using Vert = VXButtonText<ButtonBorderRadiusVertView>;
    auto* b = show<Vert>(96, 22, 80);
    b->setText(L"撤单");
    paint();
    const Box two = inkBox(22, 80);
    // The start values of an empty box would make the averages below meaningless, so the test
    // stops here.
    ASSERT_FALSE(two.empty());
    EXPECT_NEAR((two.top + two.bottom) / 2, 40, 3);
    b->setText(L"撤");
    paint();
    const Box one = inkBox(22, 80);
    ASSERT_FALSE(one.empty());
    // A second line must add more than half of one character's height: with 14 rows between top
    // and bottom for one, two need over 21.
    EXPECT_GT(two.bottom - two.top, (one.bottom - one.top) * 3 / 2) << "two lines";
    EXPECT_NEAR((one.top + one.bottom) / 2, 40, 3) << "centred like any other";
}

}  // namespace
