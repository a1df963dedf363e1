// Docking on a real X server, driven by xdotool: a tab torn off becomes a floating
// window that follows the pointer; over a dock the cross of drop targets and the
// preview show on the screen; releasing on a left bar puts the panel left of that dock.

#include <cstring>
#include <string>

#include "tests/VXCtrl/gui/GuiFixture.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

using namespace vxdock;

// A panel painted in one colour, so the screen shows where it went.
class ColourPanel : public VXUIBase {
public:
    // The style is a member of the panel, so the pointer handed to setStyle stays valid for as
    // long as the panel exists.
    explicit ColourPanel(VXColor c) : m_style{c, {}, {}} { setStyle(&m_style); }
    int getTypeID() const override { return 7; }
    ViewStyle m_style;
};

// Ignores both arguments, so each panel built from a layout has the same blue whatever the layout
// says about it. The second test makes its floating panel directly, in another colour.
VXUIBase* makePanel(const JObj&, std::wstring&) { return new __NewLife<ColourPanel>(VXColor(90, 160, 220)); }

// Turns a dock tree into its saved text, so that two trees can be compared as strings.
std::string saveTree(const VXDockLayout& dock) {
    JDocMut out;
    out.create();
    dock.save(out);
    return JsonText(out).text();
}

struct Rgb {
    int r, g, b;
};
// Reads the root window, so the result is what the screen shows at that point, whichever window
// painted it. A failed grab gives -1 in each channel, which no real pixel has, so a polling caller
// sees a mismatch and looks again.
Rgb pixelAt(int x, int y) {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!shot) return {-1, -1, -1};
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    Rgb out{px[0], px[1], px[2]};
    g_object_unref(shot);
    return out;
}
bool is(Rgb p, VXColor c) { return p.r == c.r && p.g == c.g && p.b == c.b; }

// Ends in a space so that further xdotool commands can be appended directly. Coordinates are the
// screen's, hence the mapWndToScreen calls before it is used.
std::string move(POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " "; }

class DockScreenTest : public vxgui::GuiFixture {
protected:
    // The factory has to be set before a test calls loadLayout, since the layouts name panels that
    // it must build.
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VXUIDock::setPanelFactory(makePanel);
    }
    // GoogleTest runs this even when SetUp skipped or failed, hence the check of app. Floating
    // windows are closed and their pending events handled while the fixture's app still exists;
    // only then is the base torn down.
    void TearDown() override {
        if (app) {
            VXDockWnds::getInstance().closeAll();
            settle();
        }
        VXUIDock::setPanelFactory(nullptr);
        GuiFixture::TearDown();
    }
    static VXDockNavigate& nav() { return VXDockNavigate::getInstance(); }
    void settle() {
        // The condition is false at each look, so this does not wait for a state: it spends the
        // whole 200 ms handling the UI thread's events.
        pumpUntil([&] {
            app->uiThread().processEvents();
            return false;
        }, std::chrono::milliseconds(200));
    }
};

TEST_F(DockScreenTest, TornOffTabDropsLeftOfTheDockUnderTheLeftBar) {
    auto* area = new __NewLife<VXUIDock>();
    VXWnd main(L"dock main", area);
    // Dock s is split at 0.5 between L, with tabs A and B, and R, with the single tab C.
    constexpr const char* kLayout =
        R"({"h":"s","Docks":[{"h":"L","Docks":[{"h":"A","UIBase":{"i":7},"i":101},)"
        R"({"h":"B","UIBase":{"i":7},"i":101}],"i":102},)"
        R"({"h":"R","Docks":[{"h":"C","UIBase":{"i":7},"i":101}],"i":102}],"Rate1":0.5,"i":103})";
    JDoc doc(kLayout, std::strlen(kLayout));
    ASSERT_TRUE(doc.isValid());
    area->loadLayout(JObj(doc.root()));
    main.show(nullptr, {200, 150, 1000, 650}, 0);
    HWND h = main.getHWND();
    ASSERT_TRUE(pumpUntil([&] { return placed(h); }));
    pumpFor(std::chrono::milliseconds(300));
    VXDockLayout& tree = area->tree();
    // Both pointers are taken before the drag because the drop changes the indices: afterwards
    // tree.dock(1) is a new split and R lies one level deeper.
    VXDockLayout* left = tree.dock(0);
    VXDockLayout* target = tree.dock(1);

    // Press on tab B, then leave the strip downwards: B floats under the pointer.
    const RECT strip = area->mapWndToScreen(area->stripOf(left)->getRect());
    // The offset has to fall on the second tab; the check that currentTab() is 1 proves that it
    // did.
    const POINT onB{strip.left + 150, strip.top + 8};
    // The command ends with the button still down, so the xdotool commands that follow all
    // continue this one drag until the mouseup near the end of the test.
    std::string cmd = "xdotool " + move({0, 0}) + "sleep 0.1 " + move(onB) + "sleep 0.2 mousedown 1";
    // A result of 0 does not show that the condition came true, so the state waited for is
    // asserted separately afterwards, here and after the later commands.
    ASSERT_EQ(runWhilePumping(cmd, [&] { return left->currentTab() == 1; }), 0);
    ASSERT_EQ(left->currentTab(), 1);
    VXDockWnd* floating = nullptr;
    cmd = "xdotool " + move({onB.x, onB.y + 60}) + "sleep 0.1 " + move({onB.x + 20, onB.y + 120});
    ASSERT_EQ(runWhilePumping(cmd, [&] {
                  // The window can be listed before it has a handle or is visible, so the wait
                  // asks for all three. The pointer is stored on the way, for the checks below.
                  if (VXDockWnds::getInstance().windows().size() != 1) return false;
                  floating = *VXDockWnds::getInstance().windows().begin();
                  return floating->getHWND() && UIPlatform::get().isWindowVisible(floating->getHWND());
              }),
              0);
    ASSERT_NE(floating, nullptr) << "no floating window appeared";
    EXPECT_EQ(floating->getTitle(), L"B");
    EXPECT_EQ(left->count(), 1);
    pumpFor(std::chrono::milliseconds(400));

    // Over the right dock: the cross (two rings: the dock and the split around it).
    const RECT targetScreen = area->mapWndToScreen(area->dockRect(target));
    const POINT mid{(targetScreen.left + targetScreen.right) / 2, (targetScreen.top + targetScreen.bottom) / 2};
    // The pointer arrives in three steps with pauses, so the drag sees separate motions over the
    // dock and not a single jump.
    cmd = "xdotool " + move({mid.x - 40, mid.y - 30}) + "sleep 0.1 " + move({mid.x - 10, mid.y - 10}) + "sleep 0.1 " +
          move(mid);
    ASSERT_EQ(runWhilePumping(cmd, [&] { return nav().centerWnd() && nav().target() == target; }), 0);
    ASSERT_NE(nav().centerWnd(), nullptr) << "no drop targets over the dock";
    EXPECT_EQ(nav().centerWnd()->rings, 2);
    RECT cross{};
    UIPlatform::get().getWindowRect(nav().centerWnd()->getHWND(), &cross);
    // The button positions are computed again from the cross window's rectangle, so the ring count
    // passed here must be the one the window uses, which the line above has just checked.
    const std::vector<CrossButton> buttons = crossButtons(cross, 2, 1.0, true);
    // The inner ring's left bar stands for the target itself.
    const RECT innerLeft = buttons[4].rect;
    // The index relies on the order crossButtons returns, so the entry's meaning is asserted
    // before the pointer is sent there.
    ASSERT_EQ(buttons[4].hit, (DropHit{kDropLeft, 1}));
    const POINT onBar{(innerLeft.left + innerLeft.right) / 2, (innerLeft.top + innerLeft.bottom) / 2};
    cmd = "xdotool " + move({onBar.x + 3, onBar.y}) + "sleep 0.1 " + move(onBar);
    ASSERT_EQ(runWhilePumping(cmd, [&] { return nav().dropKind() == kDropLeft && nav().rangeWnd(); }), 0);
    EXPECT_EQ(nav().marked(), target);

    // On the screen: the highlighted bar, a plain bar, and the preview's outline along
    // the left half of the target.
    const RECT innerTop = buttons[6].rect;
    const VXColor brand = getCurrentTheme()->pal(Pal::Brand);
    // Painting can lag behind the state already checked, so the screen is polled; all three pixels
    // must match in the same look.
    EXPECT_TRUE(pumpUntil(
        [&] {
            return is(pixelAt(onBar.x, onBar.y + 8), VXColor(255, 233, 207)) &&
                   is(pixelAt((innerTop.left + innerTop.right) / 2, innerTop.top + 3), VXColor(237, 237, 237)) &&
                   is(pixelAt(targetScreen.left + 1, targetScreen.top + 40), brand);
        },
        std::chrono::seconds(5)))
        << "cross or preview not on the screen";
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
        pumpFor(std::chrono::milliseconds(500));
        // Starts 50 pixels left of and above the main window and is 1000 by 650, so it spans 150
        // to 1150 across and 100 to 750 down, around a window asked for at 200 to 1000 and 150 to
        // 650.
        if (GdkPixbuf* shot = screenshot(150, 100, 1000, 650)) {
            gdk_pixbuf_save(shot, (std::string(dir) + "/dock-drag.png").c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }

    // Release: B lands left of C, the floating window closes.
    ASSERT_EQ(runWhilePumping("xdotool mouseup 1", [&] {
                  app->uiThread().processEvents();
                  return VXDockWnds::getInstance().windows().empty();
              }),
              0);
    EXPECT_TRUE(VXDockWnds::getInstance().windows().empty());
    EXPECT_EQ(nav().centerWnd(), nullptr);
    ASSERT_EQ(tree.kind(), kDockHorz);
    // The tree went from s[L[A, B], R[C]] to s[L[A], split[tabs[B], R[C]]]: R's old place now
    // holds a split, with B in a tab dock of its own first and R second.
    ASSERT_EQ(tree.dock(1)->kind(), kDockHorz);
    EXPECT_EQ(tree.dock(1)->dock(0)->kind(), kDockTabs);
    EXPECT_EQ(tree.dock(1)->dock(0)->dock(0)->title(), L"B");
    EXPECT_EQ(tree.dock(1)->dock(1)->title(), L"R");

    // Saved and loaded again, the same tree.
    const std::string saved = saveTree(tree);
    JDoc again(saved.data(), saved.size());
    VXUIDock reloaded;
    reloaded.loadLayout(JObj(again.root()));
    // Comparing the text of a second save covers everything the layout stores, not only the kinds
    // and titles checked above.
    EXPECT_EQ(saveTree(reloaded.tree()), saved);
}

// A floating window has no title bar of the window manager: pressed on its own caption
// strip and dragged over the main window, it shows the drop targets and docks back; the
// saved layout then holds the panel in the tree and no floating window.
TEST_F(DockScreenTest, AFloatingWindowDraggedByItsStripDocksBack) {
    auto* area = new __NewLife<VXUIDock>();
    VXWnd main(L"dock main", area);
    // The root is itself the tab dock here, with no split around it, so the drop target below is
    // the address of the tree itself.
    constexpr const char* kLayout = R"({"h":"R","Docks":[{"h":"C","UIBase":{"i":7},"i":101}],"i":102})";
    JDoc doc(kLayout, std::strlen(kLayout));
    ASSERT_TRUE(doc.isValid());
    area->loadLayout(JObj(doc.root()));
    main.show(nullptr, {200, 150, 1000, 650}, 0);
    ASSERT_TRUE(pumpUntil([&] { return placed(main.getHWND()); }));

    auto* root = new __NewLife<VXUIDock>(std::make_unique<VXDockLayout>(L"F", new __NewLife<ColourPanel>(VXColor(220, 160, 90))));
    root->tree().setWindowRoot(true);
    auto* floating = new VXDockWnd(L"F", root);
    // Asked for 100 pixels to the right of the main window's edge at 1000, so the strip is pressed
    // clear of the dock and the drag has to cross into it.
    floating->show(nullptr, {1100, 200, 1400, 400}, 0);
    HWND h = floating->getHWND();
    ASSERT_TRUE(pumpUntil([&] { return placed(h); }));
    pumpFor(std::chrono::milliseconds(300));
    RECT at{};
    UIPlatform::get().getWindowRect(h, &at);
    // No frame of the window manager: the window's rect is its client area.
    RECT client{};
    UIPlatform::get().getClientRect(h, &client);
    EXPECT_EQ(rectHeight(at), rectHeight(client));
    VXUIDock::DockTabStrip* strip = root->stripOf(&root->tree());
    ASSERT_NE(strip, nullptr) << "no caption strip";
    const RECT s = root->mapWndToScreen(strip->getRect());
    const POINT onStrip{s.left + 150, s.top + 8};
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
        if (GdkPixbuf* shot = screenshot(at.left - 10, at.top - 10, rectWidth(at) + 20, rectHeight(at) + 20)) {
            gdk_pixbuf_save(shot, (std::string(dir) + "/dock-floating.png").c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }

    const RECT targetScreen = area->mapWndToScreen(area->dockRect(&area->tree()));
    const POINT mid{(targetScreen.left + targetScreen.right) / 2, (targetScreen.top + targetScreen.bottom) / 2};
    std::string cmd = "xdotool " + move({0, 0}) + "sleep 0.1 " + move(onStrip) + "sleep 0.2 mousedown 1 sleep 0.1 " +
                      move({onStrip.x - 40, onStrip.y + 20}) + "sleep 0.1 " + move({mid.x - 20, mid.y - 20}) +
                      "sleep 0.1 " + move(mid);
    ASSERT_EQ(runWhilePumping(cmd, [&] { return nav().centerWnd() && nav().target() == &area->tree(); }), 0);
    ASSERT_NE(nav().centerWnd(), nullptr) << "no drop targets while the strip is dragged";
    RECT cross{};
    UIPlatform::get().getWindowRect(nav().centerWnd()->getHWND(), &cross);
    // Ring count and centre button are read from the cross window, as this test does not assert
    // them beforehand.
    const std::vector<CrossButton> buttons = crossButtons(cross, nav().centerWnd()->rings, 1.0, nav().centerWnd()->centerButton);
    const RECT right = buttons[1].rect;
    ASSERT_EQ(buttons[1].hit.kind, kDropRight);
    const POINT onBar{(right.left + right.right) / 2, (right.top + right.bottom) / 2};
    cmd = "xdotool " + move({onBar.x - 3, onBar.y}) + "sleep 0.1 " + move(onBar);
    ASSERT_EQ(runWhilePumping(cmd, [&] { return nav().dropKind() == kDropRight; }), 0);
    // The floating window closes during this wait, so floating, root, strip and h are not used
    // after it.
    ASSERT_EQ(runWhilePumping("xdotool mouseup 1", [&] {
                  app->uiThread().processEvents();
                  return VXDockWnds::getInstance().windows().empty();
              }),
              0);
    EXPECT_TRUE(VXDockWnds::getInstance().windows().empty()) << "the floating window stayed";

    JDocMut saved;
    saved.create();
    area->saveLayout(saved);
    JArrMut docks = saved.addArr("DockWnds");
    VXDockWnds::getInstance().saveLayout(docks);
    const std::string text = JsonText(saved).text();
    // This search alone would also match a panel saved under DockWnds; together with the empty
    // array checked next, it shows that F is in the main tree.
    EXPECT_NE(text.find(R"("h":"F")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("DockWnds":[])"), std::string::npos) << text;
    ASSERT_EQ(area->tree().kind(), kDockHorz);
    // Dropped on the right, F comes second: the root became a split with the old dock R at index 0
    // and a new tab dock holding F at index 1.
    EXPECT_EQ(area->tree().dock(1)->kind(), kDockTabs);
    EXPECT_EQ(area->tree().dock(1)->dock(0)->title(), L"F");
}

}  // namespace
