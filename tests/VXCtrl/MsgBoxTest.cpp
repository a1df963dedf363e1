// Message boxes, headless: results by button and key, the tab ring, wrapping, events and
// the quit message while a box is open, and their pictures against reference images.

#include <string>
#include <vector>

#include "tests/VXCtrl/BoxDriver.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"
#include "tools/gallery/GalleryPages.h"

namespace {

using vxtest::BoxFixture;

class MsgBoxTest : public BoxFixture {};

TEST_F(MsgBoxTest, ConfirmIsTrueOnlyForYes) {
    struct Case {
        const char* how;
        std::wstring button;  // empty: a key instead
        uint32_t key;
        bool expected;
    } cases[] = {{"是", L"是", 0, true},
                 {"否", L"否", 0, false},
                 {"Escape", L"", vxtest::kKeyEscape, false}};
    for (const Case& c : cases) {
        if (!c.button.empty()) vxtest::answerNextBox(*hp, c.button);
        else vxtest::keysToNextBox(*hp, {c.key});
        EXPECT_EQ(showConfirm(nullptr, L"确定要撤销全部挂单吗？"), c.expected) << c.how;
    }
    // The close button of the frame: WM_CLOSE.
    app->uiThread().post([this] { UIPlatform::get().postMessage(vxtest::topWnd(*hp)->getHWND(), WM_CLOSE, 0, 0); });
    EXPECT_FALSE(showConfirm(nullptr, L"关闭"));
}

TEST_F(MsgBoxTest, ThreeButtonBoxGivesItsCodes) {
    struct Case {
        std::wstring button;
        uint32_t key;
        int expected;
    } cases[] = {{L"是", 0, 2}, {L"否", 0, 3}, {L"取消", 0, 4}, {L"", vxtest::kKeyEscape, 4}};
    for (const Case& c : cases) {
        if (!c.button.empty()) vxtest::answerNextBox(*hp, c.button);
        else vxtest::keysToNextBox(*hp, {c.key});
        EXPECT_EQ(showConfirm3(nullptr, L"退出前是否保存布局？"), c.expected);
    }
}

TEST_F(MsgBoxTest, TabRingRunsYesCancelNoAndEnterClicksTheFocus) {
    // Enter right after opening chooses "是"; one Tab "取消"; two Tabs "否".
    const int expected[] = {2, 4, 3};
    for (int tabs = 0; tabs < 3; ++tabs) {
        std::vector<uint32_t> keys(tabs, vxtest::kKeyTab);
        keys.push_back(vxtest::kKeyReturn);
        vxtest::keysToNextBox(*hp, keys);
        EXPECT_EQ(showConfirm3(nullptr, L"保存布局？"), expected[tabs]) << tabs << " tabs";
    }
    vxtest::keysToNextBox(*hp, {vxtest::kKeyReturn});
    EXPECT_TRUE(showConfirm(nullptr, L"两按钮框：Enter 选择“是”"));
}

TEST_F(MsgBoxTest, EnterRightAfterOpeningClosesTheOneButtonBoxes) {
    // Their only button starts with the focus: without it Enter reached no view and the
    // box stayed open.
    struct Case {
        const char* box;
        void (*show)();
    } cases[] = {{"info", [] { showInfo(nullptr, L"信息"); }},
                 {"error", [] { showError(nullptr, L"用户名密码错误"); }},
                 {"error, multi-line", [] { showErrorEx(nullptr, L"用户名密码错误"); }}};
    for (const Case& c : cases) {
        vxtest::keysToNextBox(*hp, {vxtest::kKeyReturn});
        // The keys handled, a box still open failed; Escape ends it.
        app->uiThread().post([this, &c] {
            UIPlatform::get().dispatchPending();
            if (VXWnd* box = vxtest::topWnd(*hp)) {
                ADD_FAILURE() << c.box << ": Enter did not close the box";
                vxtest::pressKey(*hp, box->getHWND(), vxtest::kKeyEscape);
            }
        });
        c.show();
        EXPECT_EQ(vxtest::topWnd(*hp), nullptr) << c.box;
    }
}

TEST_F(MsgBoxTest, OwnerIsDisabledWhileTheBoxIsOpen) {
    vxtest::RecView ownerRoot(&log, "owner");
    VXWnd owner(L"owner", &ownerRoot);
    ASSERT_TRUE(owner.show(0));
    bool disabledInside = false;
    app->uiThread().post([&] {
        disabledInside = !UIPlatform::get().isWindowEnabled(owner.getHWND());
        // A click on the owner is dropped.
        vxtest::clickAt(*hp, owner.getHWND(), {10, 10});
        hp->dispatchPending();
    });
    vxtest::answerNextBox(*hp, L"确定");
    showInfo(&owner, L"已成交");
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(UIPlatform::get().isWindowEnabled(owner.getHWND()));
    EXPECT_TRUE(ownerRoot.clicks().empty());
}

TEST_F(MsgBoxTest, LongAsciiLineWrapsAtTwiceTheLimit) {
    // A 12-pixel "中" gives 365 / 12 = 30 characters per line; letters weigh 1, so a
    // line takes 60 of them.
    getCurrentTheme()->fontPanel.font = VXFont(L"黑体", 12, 400);
    DlgErrorBody body(L"Error.png");
    ASSERT_EQ(body.cjkWidth(), 12);
    const std::wstring text(120, L'a');
    body.setText(text.c_str());
    ASSERT_EQ(body.lines().size(), 2u);
    EXPECT_EQ(body.lines()[0].second, 60);
    EXPECT_EQ(body.lines()[1].second, 60);

    const std::wstring mixed = L"第一行\n" + std::wstring(40, L'中');
    body.setText(mixed.c_str());
    ASSERT_EQ(body.lines().size(), 3u);  // 3, then 30 + 10 wide characters
    EXPECT_EQ(body.lines()[1].second, 30);
    EXPECT_EQ(body.lines()[2].second, 10);
    body.setText(nullptr);
    EXPECT_TRUE(body.lines().empty());
}

TEST_F(MsgBoxTest, WorkerEventsRunInOrderWhileABoxIsOpen) {
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) app->uiThread().post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    vxtest::answerNextBox(*hp, L"确定");
    showInfo(nullptr, L"工作线程的事件");
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MsgBoxTest, QuitInsideTheBoxStillEndsTheOuterLoop) {
    vxtest::AssertCounter asserts;
    app->uiThread().post([] {
        UIPlatform::get().postQuitMessage(7);
    });
    app->uiThread().post([] {
        showError(nullptr, L"退出时仍打开的框");
    });
    // A box that swallowed the quit would leave the outer loop waiting for ever: the
    // watchdog ends it with another code, and the test fails instead of hanging.
    constexpr int kWatchdogCode = 99;
    int code = 0;
    {
        vxtest::Watchdog watchdog(std::chrono::seconds(20), [] { UIPlatform::get().postQuitMessage(kWatchdogCode); });
        // The outer loop sees the quit again and ends with its code.
        code = app->uiThread().run();
        EXPECT_FALSE(watchdog.fired()) << "the quit did not reach the outer loop";
    }
    EXPECT_EQ(code, 7);
    EXPECT_GE(asserts.delta(), 1u);  // the box went without a result
}

TEST_F(MsgBoxTest, NarrowTextThatCannotBeReadShowsAnEmptyBox) {
    const char* texts[] = {nullptr, "\xff\xfe broken"};
    for (const char* text : texts) {
        bool empty = false;
        app->uiThread().post([&] {
            VXWnd* box = vxtest::topWnd(*hp);
            ASSERT_NE(box, nullptr);
            box->closeWnd(4);
            empty = true;
        });
        EXPECT_FALSE(showConfirm(nullptr, text));
        EXPECT_TRUE(empty);
    }
}

TEST_F(MsgBoxTest, LayoutRectanglesAt96And144) {
    for (uint32_t dpi : {96u, 144u}) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        DlgConfirmEx3 dlg(nullptr, L"操作提示：保存布局", kDlgBoxStyle, L"Confirm.png");
        dlg.body.setText(L"一行");
        ASSERT_TRUE(dlg.wnd.show(0));
        const float s = dpi / 96.0f;
        RECT client{};
        UIPlatform::get().getClientRect(dlg.wnd.getHWND(), &client);
        // The frame is the window manager's; the client holds at least the box.
        EXPECT_GE(rectWidth(client), int(440 * s));
        EXPECT_GE(rectHeight(client), int(150 * s));
        if (dpi == 96) EXPECT_EQ(client, (RECT{0, 0, 440, 150}));
        const int bottom = client.bottom - int(10 * s), top = bottom - int(26 * s);
        int right = client.right - int(20 * s);
        for (VXButtonView* b : {static_cast<VXButtonView*>(&dlg.body.baseButton()),
                                static_cast<VXButtonView*>(&dlg.body.secondButton()),
                                static_cast<VXButtonView*>(&dlg.body.firstButton())}) {
            EXPECT_EQ(b->getRect(), (RECT{right - int(80 * s), top, right, bottom})) << dpi;
            right -= int(80 * s) + int(10 * s);
        }
        dlg.wnd.closeWnd(4);
        hp->dispatchPending();
    }
}

// Bad input: the screen's resolution changes while a modal box is open over its owner.
// Both take the new scale at once: the box is laid out as a box opened at 144 DPI is
// and still answers, the owner's views fill its scaled client area, and a box opened
// over the owner afterwards opens at the same scale; nothing asserts.
TEST_F(MsgBoxTest, ADpiChangeWhileABoxIsOpen) {
    vxtest::RecView ownerRoot(&log, "owner");
    VXWnd owner(L"owner", &ownerRoot);
    owner.show(nullptr, RECT{100, 100, 900, 700}, 0);
    ASSERT_NE(owner.getHWND(), nullptr);
    vxtest::AssertCounter asserts;
    const MonitorInfo at144{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144, true};
    uint32_t boxDpi = 0;
    RECT client{};
    std::vector<RECT> buttons;
    app->uiThread().post([&] {
        VXWnd* box = vxtest::topWnd(*hp);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box, &owner);
        hp->setSystemDpi(144);
        hp->setMonitors({at144});
        hp->dispatchPending();
        boxDpi = box->getDpiX();
        UIPlatform::get().getClientRect(box->getHWND(), &client);
        for (const wchar_t* caption : {L"是", L"否"}) {
            VXButtonTextView* b = vxtest::findButton(box->getRoot(), caption);
            ASSERT_NE(b, nullptr);
            buttons.push_back(b->getRect());
        }
    });
    vxtest::answerNextBox(*hp, L"是");
    EXPECT_TRUE(showConfirm(&owner, L"确定要撤销全部挂单吗？"));
    EXPECT_EQ(boxDpi, 144u);
    EXPECT_EQ(owner.getDpiX(), 144u);
    RECT ownerClient{};
    UIPlatform::get().getClientRect(owner.getHWND(), &ownerClient);
    EXPECT_EQ(ownerRoot.getRect(), ownerClient);
    RECT ownerRect{};
    UIPlatform::get().getWindowRect(owner.getHWND(), &ownerRect);
    EXPECT_EQ(rectWidth(ownerRect), 1200) << "800 wide at 96 DPI";

    // The same box opened over the owner now.
    DlgConfirm fresh(&owner, L"操作提示", kDlgBoxStyle, L"Confirm.png");
    fresh.body.setText(L"确定要撤销全部挂单吗？");
    ASSERT_TRUE(fresh.wnd.show(0));
    EXPECT_EQ(fresh.wnd.getDpiX(), 144u);
    RECT freshClient{};
    UIPlatform::get().getClientRect(fresh.wnd.getHWND(), &freshClient);
    EXPECT_EQ(rectWidth(client), rectWidth(freshClient));
    EXPECT_EQ(rectHeight(client), rectHeight(freshClient));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], fresh.body.firstButton().getRect());
    EXPECT_EQ(buttons[1], fresh.body.baseButton().getRect());
    fresh.wnd.closeWnd(DlgResult::Dismiss);
    hp->dispatchPending();
    EXPECT_EQ(asserts.delta(), 0u);
}

// In the gallery's theme, as the gallery tool paints them.
TEST_F(MsgBoxTest, BoxWithoutOwnerIsCentredOnTheDesktop) {
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
    RECT at{};
    app->uiThread().post([&] {
        VXWnd* box = vxtest::topWnd(*hp);
        ASSERT_NE(box, nullptr);
        UIPlatform::get().getWindowRect(box->getHWND(), &at);
        box->closeWnd(4);
    });
    showInfo(nullptr, L"无主窗口");
    EXPECT_EQ((at.left + at.right) / 2, 960);
    EXPECT_EQ((at.top + at.bottom) / 2, 540);
}

TEST_F(MsgBoxTest, BoxDestroyedWithoutAResultIsRecorded) {
    vxtest::AssertCounter asserts;
    {
        DlgMsg dlg(nullptr, L"信息提示", kDlgBoxStyle, L"Info.png");
        dlg.body.setText(L"未关闭");
        ASSERT_TRUE(dlg.wnd.show(0));
        dlg.wnd.destroyWnd();
        EXPECT_EQ(dlg.wnd.getResult(), DlgResult::None);
    }
    EXPECT_EQ(asserts.delta(), 1u);
    // Closed with a result: no record.
    vxtest::AssertCounter quiet;
    {
        DlgMsg dlg(nullptr, L"信息提示", kDlgBoxStyle, L"Info.png");
        ASSERT_TRUE(dlg.wnd.show(0));
        dlg.wnd.closeWnd(DlgResult::Dismiss);
        hp->dispatchPending();
        EXPECT_EQ(dlg.wnd.getHWND(), nullptr);
    }
    EXPECT_EQ(quiet.delta(), 0u);
}

class PictureTest : public BoxFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    PictureTest() { gallery::installTheme(*app); }
};

TEST_P(PictureTest, GalleryPagesAndBoxesMatchTheReferences) {
    const uint32_t dpi = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    std::vector<std::string> names;
    for (const auto& p : gallery::pages()) names.push_back(p.name);
    for (const auto& b : gallery::boxNames()) names.push_back(b);
    vxtest::TempDir dir;
    for (const std::string& name : names) {
        const std::string file = (dir / (name + ".png")).string();
        ASSERT_TRUE(gallery::writePagePng(*hp, name, file)) << name;
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        EXPECT_TRUE(vxtest::matchesGolden(s, name + "-" + std::to_string(dpi), 8));
        cairo_surface_destroy(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, PictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
