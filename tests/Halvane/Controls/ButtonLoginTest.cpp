// The login button's capsule painted headless: its gradient by state, flat while
// disabled whatever the mouse does.

#include "Halvane/Controls/ButtonLogin.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

// A ButtonLogin that shows a state without a mouse.
class ShownLogin : public ButtonLogin {
public:
    using ButtonLogin::ButtonLogin;
    bool hover = false;
    bool isUnderMouse() const override { return hover; }
    void press(bool down) { m_pressed = down; }
};

constexpr VXColor kDisabledBk(200, 200, 200);

class ButtonLoginTest : public vxtest::UIFixture {
protected:
    ButtonLoginTest() : wnd(L"login", &root) {
        style.bkDisabled = kDisabledBk;
        style.text = VXColor(255, 255, 255);
        style.font = VXFont(L"黑体", 14, 400);
        button = root.addNewChild<ShownLogin>(&root, nullptr);
        button->setButtonStyle(&style);
        EXPECT_TRUE(wnd.show(0));
        root.setRect({0, 0, 300, 100});
        button->setRect({0, 0, 200, 40});
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    // Red, green and blue of a pixel.
    VXColor at(int x, int y) {
        wnd.getRoot()->repaint();
        hp->dispatchPending();
        const uint32_t p = vxtest::pixel(hp->surface(wnd.getHWND()), x, y);
        return VXColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
    static bool near(VXColor a, VXColor b) {
        return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
    }

    ButtonStyle style;
    VXUIBase root;
    VXWnd wnd;
    ShownLogin* button = nullptr;
};

TEST_F(ButtonLoginTest, CapsuleColoursByState) {
    struct Case {
        const char* state;
        bool disabled, pressed, hover;
        VXColor left, right;
    } cases[] = {
        {"normal", false, false, false, {255, 141, 26}, {235, 96, 54}},
        {"hover", false, false, true, {255, 163, 71}, {240, 129, 93}},
        {"pressed", false, true, false, {230, 127, 23}, {212, 87, 48}},
        {"disabled", true, false, false, kDisabledBk, kDisabledBk},
        {"disabled under the mouse", true, false, true, kDisabledBk, kDisabledBk},
        {"disabled and pressed", true, true, false, kDisabledBk, kDisabledBk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.disabled ? button->disable() : button->enable();
        button->press(c.pressed);
        button->hover = c.hover;
        // Inside the capsule's straight part, near each end, above the text.
        EXPECT_TRUE(near(at(24, 6), c.left));
        EXPECT_TRUE(near(at(176, 6), c.right));
        // The corners stay outside the capsule.
        EXPECT_FALSE(near(at(1, 1), c.left));
    }
    wchar_t buf[256];
    EXPECT_STREQ(button->getText(buf, 256), L"登 录");
    EXPECT_FALSE(button->setFocus());
}

}  // namespace
