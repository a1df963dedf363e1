// Docks on windows, headless: tabs torn off into floating windows, floating windows
// dragged by their caption over drop targets and dropped, closing tabs, split bars, and
// floating windows restored from the layout.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DockLayoutText.h"
#include "UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

using namespace vxdock;

class Panel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

VXUIBase* makePanel(const JObj& layout, std::wstring&) {
    return std::string(layout.getStr("n")) == "none" ? nullptr : new __NewLife<Panel>();
}

constexpr const char* kNested = vxtest::kNestedSplitsLayout;
constexpr const char* kTwoTabs =
    R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101},{"h":"B","UIBase":{"i":7},"i":101}],"i":102})";

std::string saveTree(const VXDockLayout& dock) { return vxtest::saveLayoutText(dock); }

class DockWindowTest : public vxtest::UIFixture {
protected:
    DockWindowTest() {
        VXUIDock::setPanelFactory(makePanel);
        area = new __NewLife<VXUIDock>();
        main = std::make_unique<VXWnd>(L"main", area);
        main->show(nullptr, {100, 100, 1100, 800}, 0);
        hp->dispatchPending();
    }
    ~DockWindowTest() override { VXUIDock::setPanelFactory(nullptr); }
    void TearDown() override {
        VXDockWnds::getInstance().closeAll();
        settle();
        main.reset();
        UIFixture::TearDown();
    }

    // Runs posted messages and events until nothing is left (window objects delete
    // themselves through the event queue).
    void settle() {
        for (int i = 0; i < 4; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }
    void loadMain(const char* text) {
        JDoc doc(text, std::strlen(text));
        ASSERT_TRUE(doc.isValid());
        area->loadLayout(JObj(doc.root()));
    }
    // A floating window holding one panel.
    VXDockWnd* openFloating(const wchar_t* title, RECT rect) {
        auto* root = new __NewLife<VXUIDock>(std::make_unique<VXDockLayout>(title, new __NewLife<Panel>()));
        root->tree().setWindowRoot(true);
        auto* wnd = new VXDockWnd(title, root);
        wnd->show(nullptr, rect, 0);
        hp->dispatchPending();
        return wnd;
    }
    // Moves the pointer to a screen point, as seen by window h.
    void pointerTo(HWND h, POINT screen) {
        UIPlatform::get().screenToClient(h, &screen);
        hp->injectMotion(h, screen);
        hp->dispatchPending();
    }
    // The left button goes down on the caption (above the client area) and stays down,
    // as in a user's drag.
    void pressCaption(VXDockWnd* wnd) {
        RECT r{};
        UIPlatform::get().getWindowRect(wnd->getHWND(), &r);
        POINT caption{r.left + 60, r.top + 20};
        UIPlatform::get().screenToClient(wnd->getHWND(), &caption);
        hp->injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, caption);
        hp->dispatchPending();
        UIPlatform::get().sendMessage(wnd->getHWND(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), 0);
        hp->dispatchPending();
    }
    void release(HWND h) {
        POINT p{};
        UIPlatform::get().getCursorPos(&p);
        UIPlatform::get().screenToClient(h, &p);
        hp->injectButton(h, NativeButtonKind::Release, 1, p);
        hp->dispatchPending();
    }
    RECT screenRect(const VXDockLayout* node) const { return area->mapWndToScreen(area->dockRect(node)); }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static RECT wndRect(HWND h) {
        RECT r{};
        UIPlatform::get().getWindowRect(h, &r);
        return r;
    }

    VXUIDock* area = nullptr;
    std::unique_ptr<VXWnd> main;
    VXDockNavigate& nav = VXDockNavigate::getInstance();
};

// Over a one-panel dock inside two nested splits the cross has three rings; the
// outermost left bar stands for the outer split, and the centre window keeps its target
// while the pointer is inside it, though another dock lies under the pointer there.
TEST_F(DockWindowTest, OutermostLeftBarDropsLeftOfTheWholeOuterSplit) {
    // The target is a narrow dock at the right, so the cross reaches over its neighbour.
    std::string narrow = kNested;
    narrow.replace(narrow.rfind("0.5"), 3, "0.9");
    loadMain(narrow.c_str());
    VXDockLayout& tree = area->tree();
    VXDockLayout* target = tree.dock(1)->dock(1);
    VXDockWnd* floating = openFloating(L"dragged", {1200, 100, 1500, 300});
    pressCaption(floating);
    EXPECT_EQ(UIPlatform::get().moveLoopWindow(), floating->getHWND());

    pointerTo(floating->getHWND(), centre(screenRect(target)));
    ASSERT_NE(nav.centerWnd(), nullptr);
    EXPECT_EQ(nav.target(), target);
    EXPECT_EQ(nav.centerWnd()->rings, 3);
    EXPECT_TRUE(nav.centerWnd()->centerButton);
    const RECT cross = wndRect(nav.centerWnd()->getHWND());
    EXPECT_EQ(cross, centerWndRect(screenRect(target), 3, 1.0));

    const RECT outerLeft = crossButtons(cross, 3, 1.0, true)[0].rect;
    // The bar lies over another dock than the target.
    POINT onBar = centre(outerLeft);
    POINT client = onBar;
    UIPlatform::get().screenToClient(main->getHWND(), &client);
    ASSERT_NE(area->findDockAt(client), target);
    pointerTo(floating->getHWND(), onBar);
    EXPECT_EQ(nav.target(), target);
    EXPECT_EQ(nav.dropKind(), kDropLeft);
    EXPECT_EQ(nav.marked(), &tree);
    ASSERT_NE(nav.rangeWnd(), nullptr);
    EXPECT_EQ(wndRect(nav.rangeWnd()->getHWND()), previewRect(screenRect(&tree), kDropLeft));

    release(floating->getHWND());
    EXPECT_EQ(nav.centerWnd(), nullptr);
    EXPECT_EQ(nav.rangeWnd(), nullptr);
    settle();
    EXPECT_TRUE(VXDockWnds::getInstance().windows().empty());
    ASSERT_EQ(tree.kind(), kDockHorz);
    EXPECT_EQ(tree.dock(0)->kind(), kDockTabs);
    EXPECT_EQ(tree.dock(0)->dock(0)->title(), L"dragged");
    EXPECT_EQ(tree.dock(1)->title(), L"outer");
    EXPECT_EQ(tree.dock(1)->kind(), kDockHorz);
    // The dropped panel is shown in the main window.
    EXPECT_EQ(tree.dock(0)->dock(0)->panel()->getWnd(), main.get());
}

// A drop onto nothing, or where another program's window ends the search, leaves the
// floating window where it was released, with its dock.
TEST_F(DockWindowTest, DropWithoutTargetLeavesTheWindow) {
    loadMain(kNested);
    const std::string before = saveTree(area->tree());
    struct Case {
        const char* name;
        bool foreign;
        POINT at;
    };
    const Case cases[] = {
        {"over no window", false, {1400, 900}},
        {"another program's window over the main one", true, {600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXDockWnd* floating = openFloating(L"f", {1200, 100, 1500, 300});
        hp->setForeignWindow(c.foreign ? RECT{300, 200, 900, 600} : RECT{}, floating->getHWND());
        pressCaption(floating);
        pointerTo(floating->getHWND(), c.at);
        EXPECT_EQ(nav.target(), nullptr);
        EXPECT_EQ(nav.centerWnd(), nullptr);
        const RECT at = wndRect(floating->getHWND());
        release(floating->getHWND());
        hp->dispatchPending();
        ASSERT_TRUE(VXDockWnds::getInstance().contains(floating));
        EXPECT_EQ(wndRect(floating->getHWND()), at);
        EXPECT_EQ(floating->dock()->tree().kind(), kDockPanel);
        EXPECT_EQ(saveTree(area->tree()), before);
        EXPECT_EQ(UIPlatform::get().moveLoopWindow(), nullptr);
        floating->postClose();
        settle();
    }
}

// The centre button drops one panel as a tab onto a one-panel or a tab dock; a window
// holding tabs gets no centre button.
TEST_F(DockWindowTest, CentreButtonDropsAsATab) {
    loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101}],"i":102})");
    VXDockWnd* floating = openFloating(L"x", {1200, 100, 1500, 300});
    pressCaption(floating);
    pointerTo(floating->getHWND(), centre(screenRect(&area->tree())));
    ASSERT_NE(nav.centerWnd(), nullptr);
    EXPECT_EQ(nav.centerWnd()->rings, 1);
    EXPECT_EQ(nav.dropKind(), kDropCenter);
    release(floating->getHWND());
    hp->dispatchPending();
    ASSERT_EQ(area->tree().kind(), kDockTabs);
    ASSERT_EQ(area->tree().count(), 2);
    EXPECT_EQ(area->tree().dock(1)->title(), L"x");

    // Tabs in a floating window: no centre button, the centre is no target.
    VXDockWnd* tabs = openFloating(L"y", {1200, 100, 1500, 300});
    tabs->dock()->tree().addTabDock(std::make_unique<VXDockLayout>(L"z", new __NewLife<Panel>()));
    pressCaption(tabs);
    pointerTo(tabs->getHWND(), centre(screenRect(&area->tree())));
    ASSERT_NE(nav.centerWnd(), nullptr);
    EXPECT_FALSE(nav.centerWnd()->centerButton);
    EXPECT_EQ(nav.dropKind(), kDropNone);
    release(tabs->getHWND());
    EXPECT_TRUE(VXDockWnds::getInstance().contains(tabs));
}

// A press on a tab and a move out of the strip tears the tab off: a floating window
// under the pointer that follows it, as if its caption had been pressed.
TEST_F(DockWindowTest, TabLeavesTheStripAsAFloatingWindow) {
    loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101},{"h":"B","UIBase":{"i":7},"i":101}],"i":102})");
    VXUIDock::DockTabStrip* strip = area->stripOf(&area->tree());
    ASSERT_NE(strip, nullptr);
    const RECT s = strip->getRect();
    HWND h = main->getHWND();
    // Press on the second tab (tabs are 100 units wide).
    hp->injectMotion(h, {s.left + 150, s.top + 5});
    hp->injectButton(h, NativeButtonKind::Press, 1, {s.left + 150, s.top + 5});
    hp->dispatchPending();
    EXPECT_EQ(area->tree().currentTab(), 1);
    // Inside the strip the tab moves to the first place and stays current.
    hp->injectMotion(h, {s.left + 20, s.top + 5});
    hp->dispatchPending();
    EXPECT_EQ(area->tree().dock(0)->title(), L"B");
    EXPECT_EQ(area->tree().currentTab(), 0);
    EXPECT_TRUE(VXDockWnds::getInstance().windows().empty());
    // Out of the strip: B floats.
    hp->injectMotion(h, {s.left + 20, s.top + 200});
    hp->dispatchPending();
    ASSERT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
    VXDockWnd* floating = *VXDockWnds::getInstance().windows().begin();
    EXPECT_EQ(floating->getTitle(), L"B");
    EXPECT_EQ(UIPlatform::get().moveLoopWindow(), floating->getHWND());
    ASSERT_EQ(area->tree().count(), 1);
    EXPECT_EQ(area->tree().dock(0)->title(), L"A");
    // The window follows the pointer until the release.
    const RECT before = wndRect(floating->getHWND());
    pointerTo(floating->getHWND(), {before.left + 300, before.top + 300});
    EXPECT_EQ(wndRect(floating->getHWND()).left, before.left + 250);
    release(floating->getHWND());
    EXPECT_EQ(UIPlatform::get().moveLoopWindow(), nullptr);
    EXPECT_FALSE(floating->isMoving());
}

// On a loaded machine the whole drag can be delivered before the program handles its
// first step: the release is in when the tab leaves the strip. The floating window
// then stays where the drag ended; it must not follow the pointer with no button held.
TEST_F(DockWindowTest, ATearOffHandledAfterItsReleaseEndsWhereTheDragEnded) {
    loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101},{"h":"B","UIBase":{"i":7},"i":101}],"i":102})");
    VXUIDock::DockTabStrip* strip = area->stripOf(&area->tree());
    ASSERT_NE(strip, nullptr);
    const RECT s = strip->getRect();
    HWND h = main->getHWND();
    hp->injectButton(h, NativeButtonKind::Press, 1, {s.left + 150, s.top + 5});
    hp->injectMotion(h, {s.left + 150, s.top + 200});
    hp->injectButton(h, NativeButtonKind::Release, 1, {s.left + 300, s.top + 300});
    hp->dispatchPending();
    ASSERT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
    VXDockWnd* floating = *VXDockWnds::getInstance().windows().begin();
    EXPECT_EQ(floating->getTitle(), L"B");
    EXPECT_EQ(UIPlatform::get().moveLoopWindow(), nullptr);
    EXPECT_FALSE(floating->isMoving());
    const RECT at = wndRect(floating->getHWND());
    POINT released{s.left + 300, s.top + 300};
    UIPlatform::get().clientToScreen(h, &released);
    EXPECT_TRUE(::ptInRect(at, released)) << "the window stands where the drag ended";

    hp->injectMotion(h, {s.left + 600, s.top + 400});
    hp->dispatchPending();
    EXPECT_EQ(wndRect(floating->getHWND()), at);
}

// A floating window has no frame of the window manager: it is dragged by its top strip
// (the caption strip naming a one-panel window, or the empty part of a tab strip), which
// shows the drop targets and docks it back; the layout then holds no floating window.
TEST_F(DockWindowTest, AFloatingWindowDocksBackByItsTopStrip) {
    struct Case {
        const char* name;
        bool tabs;     // the window holds two tabs, else one panel
        int32_t x;     // the press, from the strip's left
    };
    const Case cases[] = {
        {"one panel, on its only item", false, 30},
        {"one panel, beside its item", false, 200},
        {"two tabs, beside them", true, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101}],"i":102})");
        VXDockWnd* floating = openFloating(L"x", {1200, 100, 1500, 300});
        if (c.tabs) {
            floating->dock()->tree().addTabDock(std::make_unique<VXDockLayout>(L"y", new __NewLife<Panel>()));
            floating->dock()->rebuild();
        }
        HWND h = floating->getHWND();
        VXUIDock::DockTabStrip* strip = floating->dock()->stripOf(&floating->dock()->tree());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getItemText(0), L"x");
        // The border lies around the strip.
        EXPECT_GT(strip->getRect().top, 0);
        const POINT press{strip->getRect().left + c.x, strip->getRect().top + 5};
        hp->injectMotion(h, press);
        hp->injectButton(h, NativeButtonKind::Press, 1, press);
        hp->dispatchPending();
        EXPECT_EQ(UIPlatform::get().moveLoopWindow(), h);
        EXPECT_TRUE(floating->isMoving());

        pointerTo(h, centre(screenRect(&area->tree())));
        ASSERT_NE(nav.centerWnd(), nullptr) << "no drop targets";
        const RECT cross = wndRect(nav.centerWnd()->getHWND());
        const RECT leftBar = crossButtons(cross, nav.centerWnd()->rings, 1.0, nav.centerWnd()->centerButton)[0].rect;
        pointerTo(h, centre(leftBar));
        EXPECT_EQ(nav.dropKind(), kDropLeft);
        release(h);
        settle();

        EXPECT_TRUE(VXDockWnds::getInstance().windows().empty());
        JDocMut saved;
        saved.create();
        JArrMut docks = saved.addArr("DockWnds");
        VXDockWnds::getInstance().saveLayout(docks);
        EXPECT_EQ(JsonText(saved).text(), R"({"DockWnds":[]})");
        ASSERT_EQ(area->tree().kind(), kDockHorz);
        const std::string tree = saveTree(area->tree());
        EXPECT_NE(tree.find(R"("h":"x")"), std::string::npos) << tree;
        EXPECT_EQ(tree.find(R"("h":"y")") != std::string::npos, c.tabs) << tree;
        area->takeTree();
    }
}

// The border of a floating window sizes it: an edge one way, a corner both ways.
TEST_F(DockWindowTest, AFloatingWindowsBorderSizesIt) {
    struct Case {
        const char* name;
        POINT at;  // client point of the press
        RECT grown;  // how each edge moves for a drag of (+40, +30)
    };
    // The window is 300 × 200; the border 4 wide.
    const Case cases[] = {
        {"right edge", {298, 100}, {0, 0, 40, 0}},
        {"bottom edge", {150, 198}, {0, 0, 0, 30}},
        {"bottom left corner", {1, 197}, {40, 0, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXDockWnd* floating = openFloating(L"f", {1200, 100, 1500, 300});
        HWND h = floating->getHWND();
        EXPECT_NE(floating->dock()->borderHit(c.at), 0);
        const RECT before = wndRect(h);
        hp->injectMotion(h, c.at);
        hp->injectButton(h, NativeButtonKind::Press, 1, c.at);
        hp->dispatchPending();
        POINT to{before.left + c.at.x + 40, before.top + c.at.y + 30};
        pointerTo(h, to);
        release(h);
        const RECT after = wndRect(h);
        EXPECT_EQ(after.left, before.left + c.grown.left);
        EXPECT_EQ(after.top, before.top + c.grown.top);
        EXPECT_EQ(after.right, before.right + c.grown.right);
        EXPECT_EQ(after.bottom, before.bottom + c.grown.bottom);
        EXPECT_FALSE(floating->isMoving());
        floating->postClose();
        settle();
    }
}

// Bad input: a floating window made smaller than its minimum by the program (or the
// window manager) lays its views out without inverted rects and paints without a
// record; a border drag past the minimum stops at it.
TEST_F(DockWindowTest, AFloatingWindowSmallerThanItsMinimum) {
    VXDockWnd* floating = openFloating(L"f", {1200, 100, 1500, 300});
    floating->dock()->tree().addBesideDock(std::make_unique<VXDockLayout>(L"g", new __NewLife<Panel>()), kDockHorz, false);
    floating->dock()->rebuild();
    HWND h = floating->getHWND();
    vxtest::AssertCounter asserts;
    UIPlatform::get().setWindowPos(h, nullptr, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER);
    settle();
    std::function<void(const VXUIBase*)> check = [&](const VXUIBase* v) {
        const RECT r = v->getRect();
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
        for (const VXUIBase* c = v->firstChild(); c; c = c->nextSibling()) check(c);
    };
    check(floating->dock());
    floating->dock()->repaint();
    settle();
    EXPECT_EQ(asserts.delta(), 0u);

    UIPlatform::get().setWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    settle();
    const RECT before = wndRect(h);
    const POINT onRight{298, 100};
    hp->injectMotion(h, onRight);
    hp->injectButton(h, NativeButtonKind::Press, 1, onRight);
    hp->dispatchPending();
    pointerTo(h, {before.left - 200, before.top + 100});
    release(h);
    EXPECT_EQ(rectWidth(wndRect(h)), floating->getMinTrackSize().cx);
    EXPECT_EQ(wndRect(h).left, before.left);
}

// Bad input: the DPI changes while a floating window is open; its border and caption
// strip follow the new scale at once.
TEST_F(DockWindowTest, ADpiChangeWhileAFloatingWindowIsOpen) {
    VXDockWnd* floating = openFloating(L"f", {1200, 100, 1500, 300});
    HWND h = floating->getHWND();
    VXUIDock::DockTabStrip* strip = floating->dock()->stripOf(&floating->dock()->tree());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getRect().top, 4);
    EXPECT_EQ(rectHeight(strip->getRect()), 20);
    vxtest::AssertCounter asserts;
    RECT suggested{1200, 100, 1650, 400};
    UIPlatform::get().sendMessage(h, WM_DPICHANGED, 144 | (144 << 16), reinterpret_cast<LPARAM>(&suggested));
    settle();
    EXPECT_EQ(floating->getDpiX(), 144u);
    EXPECT_EQ(wndRect(h), suggested);
    strip = floating->dock()->stripOf(&floating->dock()->tree());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getRect().top, 6);
    EXPECT_EQ(rectHeight(strip->getRect()), 30);
    EXPECT_EQ(floating->dock()->borderHit({449, 150}), static_cast<int>(HTRIGHT));
    EXPECT_EQ(floating->dock()->borderHit({443, 150}), 0);
    EXPECT_EQ(asserts.delta(), 0u);
}

// The close button removes the current tab: the last tab of a floating window closes the
// window; the last tab of the main area leaves it empty, showing the hint.
TEST_F(DockWindowTest, ClosingLastTabs) {
    loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101}],"i":102})");
    VXDockWnd* floating = openFloating(L"f", {1200, 100, 1500, 300});
    floating->dock()->tree().addTabDock(std::make_unique<VXDockLayout>(L"g", new __NewLife<Panel>()));
    floating->dock()->rebuild();
    for (VXUIDock* dock : {floating->dock(), area}) {
        VXUIDock::DockTabStrip* strip = dock->stripOf(&dock->tree());
        ASSERT_NE(strip, nullptr);
        while (dock->tree().kind() == kDockTabs && dock->tree().count() > 0) {
            strip->onButtonClicked(&strip->closeButton());
            settle();
            if (!VXUIDock::isAlive(dock)) break;
            strip = dock->stripOf(&dock->tree());
            if (!strip) break;
        }
    }
    EXPECT_TRUE(VXDockWnds::getInstance().windows().empty());
    EXPECT_EQ(area->tree().kind(), kDockEmpty);
    EXPECT_EQ(area->firstChild(), nullptr);
}

// An area emptied (a new layout) paints over what its panels showed: the hint alone
// would leave the old panels on the screen around it.
TEST_F(DockWindowTest, EmptiedAreaPaintsOverItsFormerPanels) {
    class ColourPanel : public Panel {
    public:
        ColourPanel() { setStyle(&m_style); }
        ViewStyle m_style{VXColor(90, 160, 220), {}, {}};
    };
    VXUIDock::setPanelFactory([](const JObj&, std::wstring&) -> VXUIBase* { return new __NewLife<ColourPanel>(); });
    loadMain(R"({"h":"T","Docks":[{"h":"A","UIBase":{"i":7},"i":101}],"i":102})");
    settle();
    cairo_surface_t* screen = hp->surface(main->getHWND());
    ASSERT_NE(screen, nullptr);
    // Inside the panel, away from the hint in the middle.
    constexpr int x = 30, y = 600;
    ASSERT_EQ(vxtest::pixel(screen, x, y), 0xFF5AA0DCu);
    area->takeTree();
    settle();
    const VXColor panel = getCurrentTheme()->lightPanel.background;
    EXPECT_EQ(vxtest::pixel(screen, x, y), 0xFF000000u | (panel.r << 16) | (panel.g << 8) | panel.b);
}

// Dragging a split bar keeps each half at its minimum (20 units) unless the whole width
// is too small for both.
TEST_F(DockWindowTest, SplitBarDragStopsAtTheMinimums) {
    loadMain(R"({"h":"s","Docks":[{"h":"a","i":100},{"h":"b","i":100}],"Rate1":0.5,"i":103})");
    ASSERT_EQ(area->bars().size(), 1u);
    const RECT bar = area->bars()[0].bar;
    HWND h = main->getHWND();
    const POINT down{bar.left + 1, (bar.top + bar.bottom) / 2};
    struct Case {
        const char* name;
        int32_t x;
        int32_t firstWidth;
    };
    const RECT all = area->getRect();
    const Case cases[] = {
        {"far left", -500, 20},
        {"far right", 5000, rectWidth(all) - 3 - 20},
        {"in between", 301, 300},
    };
    hp->injectMotion(h, down);
    hp->injectButton(h, NativeButtonKind::Press, 1, down);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hp->injectMotion(h, {c.x, down.y});
        hp->dispatchPending();
        EXPECT_EQ(rectWidth(area->dockRect(area->tree().dock(0))), c.firstWidth);
    }
    hp->injectButton(h, NativeButtonKind::Release, 1, {301, down.y});
    hp->dispatchPending();
}

// A floating window restored with "isMin" wins over "isMax"; its tree comes back whole.
TEST_F(DockWindowTest, RestoredShowState) {
    struct Case {
        bool isMin, isMax;
        bool iconic, zoomed;
    };
    const Case cases[] = {{false, false, false, false}, {false, true, false, true}, {true, false, true, false},
                          {true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isMin) + std::to_string(c.isMax));
        std::string text = std::string(R"([{"h":"w","UIBase":{"i":7},"i":101,"Window":{"Pos.x":50,"Pos.y":60,)") +
                           R"("Size.w":300,"Size.h":200,"Title":"w","isMax":)" + (c.isMax ? "true" : "false") +
                           R"(,"isMin":)" + (c.isMin ? "true" : "false") + "}}]";
        JDoc doc(text.data(), text.size());
        ASSERT_TRUE(doc.isValid());
        VXDockWnds::getInstance().loadLayout(JArr(doc.root()));
        hp->dispatchPending();
        ASSERT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
        VXDockWnd* w = *VXDockWnds::getInstance().windows().begin();
        EXPECT_EQ(UIPlatform::get().isIconic(w->getHWND()), c.iconic);
        EXPECT_EQ(UIPlatform::get().isZoomed(w->getHWND()), c.zoomed);
        EXPECT_EQ(w->getTitle(), L"w");
        EXPECT_EQ(w->dock()->tree().kind(), kDockPanel);
        VXDockWnds::getInstance().closeAll();
        settle();
    }
}

// A tab press tears its tab off only while the button is held. The window hears the
// messages in these orders, some with the release after the move away or missing for
// the dock; a move carries the buttons held as it was made, and a move with the left
// button up ends the press wherever its release went.
TEST_F(DockWindowTest, OnlyAHeldTabPressTearsTheTabOff) {
    enum Kind { Down, Up, Move, Rebuild };
    enum Where { Tab, StripStart, Away };
    struct Step {
        Kind kind;
        Where where = Tab;
        bool held = false;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool floats;
    };
    const Case cases[] = {
        {"a click, then the pointer away", {{Down}, {Up}, {Move, Away}}, false},
        {"a press held out of the strip", {{Down}, {Move, Away, true}}, true},
        {"a press held along the strip, then out", {{Down}, {Move, StripStart, true}, {Move, Away, true}}, true},
        {"a click, the dock rebuilt, the pointer away", {{Down}, {Up}, {Rebuild}, {Move, Away}}, false},
        {"a press, the dock rebuilt, held out", {{Down}, {Rebuild}, {Move, Away, true}}, true},
        {"the release heard after the move away", {{Down}, {Move, Away}, {Up}}, false},
        {"the release never heard, the dock rebuilt", {{Down}, {Rebuild}, {Move, Away}}, false},
        {"the release never heard, along the strip first", {{Down}, {Move, StripStart}, {Move, Away}}, false},
    };
    HWND h = main->getHWND();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->takeTree();
        loadMain(kTwoTabs);
        VXUIDock::DockTabStrip* strip = area->stripOf(&area->tree());
        ASSERT_NE(strip, nullptr);
        const RECT s = strip->getRect();
        // The second tab: the press makes it current, which rebuilds the dock.
        const POINT at[] = {{s.left + 150, s.top + 5}, {s.left + 20, s.top + 5}, {s.left + 20, s.top + 200}};
        for (const Step& st : c.steps) {
            const LPARAM pt = MAKELPARAM(at[st.where].x, at[st.where].y);
            switch (st.kind) {
                case Down: UIPlatform::get().postMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, pt); break;
                case Up: UIPlatform::get().postMessage(h, WM_LBUTTONUP, 0, pt); break;
                case Move: UIPlatform::get().postMessage(h, WM_MOUSEMOVE, st.held ? MK_LBUTTON : 0, pt); break;
                case Rebuild: area->rebuild(); break;
            }
            hp->dispatchPending();
        }
        const size_t floating = VXDockWnds::getInstance().windows().size();
        EXPECT_EQ(floating, c.floats ? 1u : 0u);
        EXPECT_EQ(area->tree().count(), c.floats ? 1 : 2);
        if (c.floats && floating == 1) EXPECT_EQ((*VXDockWnds::getInstance().windows().begin())->getTitle(), L"B");
        // A press that is over leaves the pointer to every view again.
        EXPECT_EQ(main->getCaptureView(), nullptr);
        EXPECT_EQ(strip->getDragItem(), -1);
        VXDockWnds::getInstance().closeAll();
        settle();
    }
}

// The same through the platform, as a user's click and drag arrive: each event handled
// in turn, or all of them at once when the program is busy.
TEST_F(DockWindowTest, AClickNeverTearsATabOff) {
    enum Kind { Press, Release, Away, Handle };
    struct Case {
        const char* name;
        std::vector<Kind> steps;
        bool floats;
    };
    const Case cases[] = {
        {"a click, then the pointer away", {Press, Handle, Release, Handle, Away, Handle}, false},
        {"a click and the move away handled late", {Press, Release, Away, Handle}, false},
        {"a click handled late, then the pointer away", {Press, Release, Handle, Away, Handle}, false},
        {"a press, then the pointer away", {Press, Handle, Away, Handle}, true},
    };
    HWND h = main->getHWND();
    int32_t shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->takeTree();
        loadMain(kTwoTabs);
        VXUIDock::DockTabStrip* strip = area->stripOf(&area->tree());
        ASSERT_NE(strip, nullptr);
        const RECT s = strip->getRect();
        // Each case presses a few pixels from the last, so no press makes a double-click.
        shift += 10;
        const POINT tab{s.left + 110 + shift, s.top + 5};
        for (Kind k : c.steps) {
            switch (k) {
                case Press: hp->injectButton(h, NativeButtonKind::Press, 1, tab); break;
                case Release: hp->injectButton(h, NativeButtonKind::Release, 1, tab); break;
                case Away: hp->injectMotion(h, {s.left + 20, s.top + 200}); break;
                case Handle: hp->dispatchPending(); break;
            }
        }
        const size_t floating = VXDockWnds::getInstance().windows().size();
        EXPECT_EQ(floating, c.floats ? 1u : 0u);
        EXPECT_EQ(area->tree().count(), c.floats ? 1 : 2);
        // The floating window follows the pointer until the button goes up.
        release(floating == 1 ? (*VXDockWnds::getInstance().windows().begin())->getHWND() : h);
        EXPECT_EQ(main->getCaptureView(), nullptr);
        VXDockWnds::getInstance().closeAll();
        settle();
    }
}

}  // namespace
