// Input from outside the process (xdotool through the X server) reaching views: a click
// lands on the view under it at its client coordinates, also when the desktop asks GDK
// to scale by 2, and right Shift arrives as itself.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

using vxtest::RecView;

class ColourView : public RecView {
public:
    ColourView(std::string name, VXColor colour, VXUIBase* parent = nullptr)
        : RecView(nullptr, std::move(name), parent), m_style{colour, {}, {}} {
        setStyle(&m_style);
    }
    ViewStyle m_style;
};

struct ScaleCase {
    const char* name;
    const char* variable;  // what the desktop session sets, null for nothing
    const char* value;
};

class ClickTest : public vxgui::GuiFixture, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override {
        // As a desktop session would have it, before the platform starts GTK.
        if (GetParam().variable) ::setenv(GetParam().variable, GetParam().value, 1);
        GuiFixture::SetUp();
    }
};

bool pixelIs(GdkPixbuf* shot, int x, int y, VXColor c) {
    const guchar* px = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                       x * gdk_pixbuf_get_n_channels(shot);
    return px[0] == c.r && px[1] == c.g && px[2] == c.b;
}

TEST_P(ClickTest, ClickReachesTheViewUnderItAtItsClientCoordinates) {
    const VXColor rootColour(30, 120, 60), targetColour(200, 40, 40);
    ColourView root("root", rootColour);
    ColourView target("target", targetColour, &root);
    VXWnd wnd(L"click", 0u, &root);
    wnd.show(nullptr, {300, 200, 720, 500}, 0x10);
    ASSERT_NE(wnd.getHWND(), nullptr);
    // The display has no Xft.dpi resource: 96, not scaled by GDK's text factor.
    EXPECT_EQ(wnd.getDpiX(), 96u);
    target.setRect({100, 60, 300, 160});
    HWND h = wnd.getHWND();

    // The screen shows device pixels: the 200 x 100 view is 200 x 100 on the screen.
    POINT origin{0, 0};
    ASSERT_TRUE(pumpUntil([&] {
        origin = {0, 0};
        UIPlatform::get().clientToScreen(h, &origin);
        GdkPixbuf* shot = screenshot(origin.x, origin.y, 400, 250);
        if (!shot) return false;
        bool unscaled = pixelIs(shot, 101, 61, targetColour) && pixelIs(shot, 298, 158, targetColour) &&
                        pixelIs(shot, 301, 161, rootColour) && pixelIs(shot, 99, 59, rootColour);
        g_object_unref(shot);
        return unscaled;
    })) << "the window's pixels are not on the screen unscaled";

    const POINT centre{200, 110};
    // From elsewhere: a pointer already at the target would never report the move.
    std::string cmd = "xdotool mousemove 0 0 mousemove --sync " + std::to_string(origin.x + centre.x) + " " +
                      std::to_string(origin.y + centre.y) + " click 1";
    auto released = [&] {
        auto c = target.clicks();
        return std::find(c.begin(), c.end(), uint32_t(WndMsg::LButtonUp)) != c.end();
    };
    ASSERT_EQ(runWhilePumping(cmd, released), 0) << cmd;
    ASSERT_TRUE(released()) << "the click never reached the view";
    auto down = std::find_if(target.mouse.begin(), target.mouse.end(),
                             [](const RecView::Mouse& m) { return m.code == WndMsg::LButtonDown; });
    ASSERT_NE(down, target.mouse.end());
    EXPECT_EQ(down->pt, centre);
    EXPECT_TRUE(root.clicks().empty());
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClickTest,
                         ::testing::Values(ScaleCase{"Unscaled", nullptr, nullptr},
                                           ScaleCase{"GdkScale2", "GDK_SCALE", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

class KeyTest : public vxgui::GuiFixture {};

TEST_F(KeyTest, RightShiftArrivesAsVkRShift) {
    RecView root(nullptr, "root");
    VXWnd wnd(L"keys", 0u, &root);
    wnd.show(nullptr, {300, 200, 620, 440}, 0x10);
    HWND h = wnd.getHWND();
    ASSERT_NE(h, nullptr);
    POINT origin{0, 0};
    ASSERT_TRUE(pumpUntil([&] {
        origin = {0, 0};
        UIPlatform::get().clientToScreen(h, &origin);
        return placed(h);
    }));
    // The key waits until the window has the keyboard.
    ASSERT_TRUE(giveKeyboard(h, {origin.x + 50, origin.y + 50}, "keys")) << "the window never got the keyboard";
    std::string cmd = "xdotool key Shift_R";
    auto got = [&](uint32_t code) {
        return std::any_of(root.keys.begin(), root.keys.end(), [code](const RecView::Key& k) {
            return k.code == code && k.key == VK_RSHIFT;
        });
    };
    auto pressedAndReleased = [&] { return got(WndMsg::KeyDown) && got(WndMsg::KeyUp); };
    ASSERT_EQ(runWhilePumping(cmd, pressedAndReleased), 0) << cmd;
    // xdotool may press left Shift along with it; right Shift must be among the keys.
    EXPECT_TRUE(got(WndMsg::KeyDown));
    EXPECT_TRUE(got(WndMsg::KeyUp));
}

}  // namespace
